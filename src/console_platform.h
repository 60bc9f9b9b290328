// What each platform's console does for console.cpp: a terminal or a file on
// POSIX (console_posix.cpp) and Windows (console_windows.cpp), the page in a
// web browser (console_web.cpp). CMake builds the one file that fits.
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

// Ends the program where it stands, with status 0.
[[noreturn]] void endProgram();

// Ends the program at once, with status 1, after a read or write error has
// been told on standard error: nothing more goes to standard output.
[[noreturn]] void endWithError();

} // namespace platform

#endif
