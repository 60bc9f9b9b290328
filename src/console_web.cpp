// The console in a web page: the page (or the node host of the tests)
// supplies the output to show, the typed lines to read, and the last key
// press, on the module.
//
// The bridge: the calls the game makes to its host, each a function on the
// module, are listed once, with their contracts, in web/session.js, which
// answers them in the page; web/node_host.js answers them under node.
#include "console_platform.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <emscripten.h>

// The page's clock (web/clock.js) hands the game its time() as a 32-bit
// whole number of seconds.
static_assert(sizeof(std::time_t) == 4, "web/clock.js writes time_t as 32 bits");

namespace {

// The page's own writes and reads cannot fail; a host's can (the node host
// writes to a file), and what it throws is the game's write or read error.
// clang-format off
EM_JS(int, pageWrite, (const char *bytes, int count), {
    try {
        Module.tarnholdWrite(HEAPU8.slice(bytes, bytes + count));
        return count;
    } catch (error) {
        return -1;
    }
});
EM_JS(int, pageWaiting, (), {
    return Module.tarnholdWaiting() ? 1 : 0;
});
EM_ASYNC_JS(int, pageRead, (char *into, int room), {
    try {
        const bytes = await Module.tarnholdRead(room);
        HEAPU8.set(bytes, into);
        return bytes.length;
    } catch (error) {
        return -1;
    }
});
EM_ASYNC_JS(void, pageKey, (), {
    await Module.tarnholdKey();
});
// The name is plain ASCII: a character a byte, with no decoder to call.
EM_JS(void, pageAsking, (const char *answer), {
    let end = answer;
    while (HEAPU8[end] !== 0) {
        end++;
    }
    Module.tarnholdAsking(String.fromCharCode(...HEAPU8.subarray(answer, end)));
});
EM_JS(void, pageTurn, (int turn), {
    Module.tarnholdTurn(turn);
});
EM_JS(void, pageResult, (int mode, int turns, int people, int score, int goalLevel,
                         const char *name, int nameLength), {
    Module.tarnholdResult(mode, turns, people, score, goalLevel,
                          HEAPU8.slice(name, name + nameLength));
});
EM_JS(void, pageGameEnded, (), {
    Module.tarnholdEnded();
});
// Under node the program's status says the game failed; a page has none.
EM_JS(void, pageFailed, (), {
    if (typeof process !== 'undefined') {
        process.exitCode = 1;
    }
});
// A read that is never answered: the game stops where it is, without the
// exception that exit() would throw through the page's promises.
EM_ASYNC_JS(void, pageHalt, (), {
    await new Promise(function() {});
});
// clang-format on

// The page knows each kind of answer by this name alone (web/keys.js).
const char *answerName(platform::Answer answer) {
    switch (answer) {
    case platform::Answer::number:
        return "number";
    case platform::Answer::letter:
        return "letter";
    case platform::Answer::confirmation:
        return "confirmation";
    case platform::Answer::name:
        return "name";
    case platform::Answer::enter:
        return "enter";
    case platform::Answer::key:
        return "key";
    }
    return "letter";
}

// The host gives no reason for a failure: it is told as an input/output
// error.
long withReason(int count) {
    if (count < 0)
        errno = EIO;
    return count;
}

} // namespace

namespace platform {

long writeOutput(const char *bytes, std::size_t count) {
    return withReason(pageWrite(bytes, static_cast<int>(count)));
}

long readInput(char *into, std::size_t room) {
    return withReason(pageRead(into, static_cast<int>(room)));
}

bool inputWaiting() {
    return pageWaiting() != 0;
}

// The page takes any key or a tap; the tests' node host takes one character.
bool readKey() {
    pageKey();
    return true;
}

// The page's keys fit the answer asked for.
void asking(Answer answer) {
    pageAsking(answerName(answer));
}

// The page marks each at its place in the output.
bool placesTellings() {
    return true;
}

// The page lets a watcher jump to the turn.
void turnBegins(int turn) {
    pageTurn(turn);
}

// The page lists the finished game.
void gameResult(int mode, int turns, int people, int score, int goalLevel, const char *name,
                std::size_t nameLength) {
    pageResult(mode, turns, people, score, goalLevel, name, static_cast<int>(nameLength));
}

// The page shows that the game is over and offers another.
void gameEnded() {
    pageGameEnded();
}

[[noreturn]] void endProgram() {
    gameEnded();
    pageHalt();
    std::abort(); // never reached
}

// The error line has gone to the browser's console (standard error under
// node), and the game stops as at its end.
[[noreturn]] void endWithError() {
    pageFailed();
    endProgram();
}

} // namespace platform
