// What a plain console, a terminal or a file on POSIX or Windows, does with
// what only the page is told: nothing. It shows no keys for the answer asked
// for and keeps no list of games; the player sees the game's own words.
#include "console_platform.h"

namespace platform {

void asking(Answer /*answer*/) {}

void gameEnded() {}

// Nothing is written early for what is ignored.
bool placesTellings() {
    return false;
}

void turnBegins(int /*turn*/) {}

void gameResult(int /*mode*/, int /*turns*/, int /*people*/, int /*score*/, int /*goalLevel*/,
                const char * /*name*/, std::size_t /*nameLength*/) {}

} // namespace platform
