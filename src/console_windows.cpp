// The console on Windows: standard input and output through the C runtime's
// file descriptors, a console window, a pipe or a file, and the last key
// read from the console window without Enter.
#include "console_platform.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace platform {

// The runtime's descriptors block, and no signal interrupts them: each call
// goes through as it is, and a failure sets errno (a full disk, a closed
// pipe: Windows has no SIGPIPE). A broken pipe on input reads as its end.
long writeOutput(const char *bytes, std::size_t count) {
    return _write(1, bytes, static_cast<unsigned>(count));
}

long readInput(char *into, std::size_t room) {
    return _read(0, into, static_cast<unsigned>(room));
}

// A file never makes a read wait; a pipe does when it is empty; the console
// is taken to be waiting for the player.
bool inputWaiting() {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return true;
    case FILE_TYPE_PIPE: {
        DWORD bytes = 0;
        // A broken pipe is the end of input, which a read does not wait for.
        return PeekNamedPipe(handle, nullptr, 0, nullptr, &bytes, nullptr) == 0 || bytes > 0;
    }
    default:
        return false;
    }
}

bool readKey() {
    if (_isatty(_fileno(stdin)) == 0)
        return false;
    _getch();
    return true;
}

[[noreturn]] void endProgram() {
    std::exit(0);
}

[[noreturn]] void endWithError() {
    std::_Exit(1);
}

} // namespace platform
