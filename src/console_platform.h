// What each platform's console does for console.cpp: a terminal or a file on
// POSIX (console_posix.cpp) and Windows (console_windows.cpp), the page in a
// web browser (console_web.cpp). CMake builds the one file that fits, and for
// POSIX and Windows console_plain.cpp beside it: what only the page is told.
#ifndef TARNHOLD_CONSOLE_PLATFORM_H
#define TARNHOLD_CONSOLE_PLATFORM_H

#include <cstddef>

namespace platform {

// Writes some of the bytes, waiting while the output is not ready for them:
// the count written, or -1 on an error, with errno saying which.
long writeOutput(const char *bytes, std::size_t count);

// Reads what is there, waiting for at least one byte: the count read, 0 at the
// end of input, or -1 on an error, with errno saying which.
long readInput(char *into, std::size_t room);

// Whether a read would return at once, with bytes or at the end of input.
bool inputWaiting();

// Waits for one key press at a console that can give one without Enter, and
// says whether it did; false leaves the key to be read from the input, which
// also says why when the key could not be read.
bool readKey();

// What a read of the game asks the player for: a whole number, a letter (a
// command), yes or no (a confirmation), a name, Enter, or the last key press.
enum class Answer { number, letter, confirmation, name, enter, key };

// Said before each read that may wait for the player: the page shows the
// answer keys that fit; a console has nothing to do.
void asking(Answer answer);

// The game is over: the page offers another; a console has nothing to do.
void gameEnded();

// Where the game stands, which the page learns from these and never from the
// game's texts: it lists the finished games and lets a watcher jump from turn
// to turn; a console has nothing to do.

// Whether the host places the two below in the output, as the page does: if
// so, each is said once all that the game printed before has been written.
bool placesTellings();

// A turn begins, the first turn 1; its header is not printed yet.
void turnBegins(int turn);

// The game is over and has printed its last news or report; the last key is
// not asked for yet. Not said when the input ends in mid-game. The mode
// (0 goal-based, 1 score), the turns played, the people left, the score as
// last computed (a finished score game's final score), the goal level, and
// the settlement's name: nameLength bytes of any value, none before it has
// been named.
void gameResult(int mode, int turns, int people, int score, int goalLevel, const char *name,
                std::size_t nameLength);

// Ends the program where it stands, with status 0.
[[noreturn]] void endProgram();

// Ends the program at once, with status 1, after a read or write error has
// been told on standard error: nothing more goes to standard output.
[[noreturn]] void endWithError();

} // namespace platform

#endif
