// The console in a web page: the page (or the node host of the tests)
// supplies the output to show, the typed lines to read, and the last key
// press, on the module.
#include "console_platform.h"

#include <cstdlib>
#include <ctime>
#include <emscripten.h>

// The page's clock (web/clock.js) hands the game its time() as a 32-bit
// whole number of seconds.
static_assert(sizeof(std::time_t) == 4, "web/clock.js writes time_t as 32 bits");

namespace {

// clang-format off
EM_JS(void, pageWrite, (const char *bytes, int count), {
    Module.tarnholdWrite(HEAPU8.slice(bytes, bytes + count));
});
EM_JS(int, pageWaiting, (), {
    return Module.tarnholdWaiting() ? 1 : 0;
});
EM_ASYNC_JS(int, pageRead, (char *into, int room), {
    const bytes = await Module.tarnholdRead(room);
    HEAPU8.set(bytes, into);
    return bytes.length;
});
EM_ASYNC_JS(void, pageKey, (), {
    await Module.tarnholdKey();
});
EM_JS(void, pageAsking, (int answer), {
    Module.tarnholdAsking(answer);
});
EM_JS(void, pageGameEnded, (), {
    Module.tarnholdEnded();
});
// A read that is never answered: the game stops where it is, without the
// exception that exit() would throw through the page's promises.
EM_ASYNC_JS(void, pageHalt, (), {
    await new Promise(function() {});
});
// clang-format on

} // namespace

namespace platform {

long writeOutput(const char *bytes, std::size_t count) {
    pageWrite(bytes, static_cast<int>(count));
    return static_cast<long>(count);
}

long readInput(char *into, std::size_t room) {
    return pageRead(into, static_cast<int>(room));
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
    pageAsking(static_cast<int>(answer));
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

} // namespace platform
