// The console of the game that the tests of where it stands play: POSIX's
// own, but what only the page is told is written into the output, at the
// place where the page takes it, each telling between SOH and STX:
// "\x01turn 3\x02" and "\x01result 1 100 412 2519 1 9 riverbend\x02", the
// name's length before its bytes.
#include "console_platform.h"

#include <string>

namespace {

void tell(const std::string &telling) {
    const std::string marked = "\x01" + telling + "\x02";
    for (std::size_t done = 0; done < marked.size();) {
        const long written = platform::writeOutput(marked.data() + done, marked.size() - done);
        if (written <= 0)
            platform::endWithError();
        done += static_cast<std::size_t>(written);
    }
}

} // namespace

namespace platform {

void asking(Answer /*answer*/) {}

void gameEnded() {}

// As the page does.
bool placesTellings() {
    return true;
}

void turnBegins(int turn) {
    tell("turn " + std::to_string(turn));
}

void gameResult(int mode, int turns, int people, int score, int goalLevel, const char *name,
                std::size_t nameLength) {
    tell("result " + std::to_string(mode) + ' ' + std::to_string(turns) + ' ' +
         std::to_string(people) + ' ' + std::to_string(score) + ' ' + std::to_string(goalLevel) +
         ' ' + std::to_string(nameLength) + ' ' + std::string(name, nameLength));
}

} // namespace platform
