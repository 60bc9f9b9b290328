// The console on POSIX systems: standard input and output as file
// descriptors, a terminal or anything else, and the last key read from the
// terminal in raw mode.
#include "console_platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Another program sharing the terminal or the pipe may have left it
// non-blocking. A read or write that cannot go on at once then waits until it
// can: it is neither an error nor the end of input.
bool waitUntilReady(int fd, short events) {
    pollfd ready{fd, events, 0};
    int count = 0;
    do {
        count = poll(&ready, 1, -1);
    } while (count < 0 && errno == EINTR);
    return count > 0;
}

bool mustWait() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// Runs a read or write on fd until it goes through: the count it moved, or
// -1 on an error that waiting cannot mend.
template <typename Transfer> long whenReady(int fd, short events, Transfer transfer) {
    for (;;) {
        const auto moved = static_cast<long>(transfer());
        if (moved >= 0)
            return moved;
        if (errno != EINTR && (!mustWait() || !waitUntilReady(fd, events)))
            return -1;
    }
}

long readFrom(int fd, char *into, std::size_t room) {
    return whenReady(fd, POLLIN, [=] { return read(fd, into, room); });
}

// The terminal's own settings while the last key is read in raw mode, where a
// signal handler can find them: it cannot be handed anything.
termios savedTerminal{};

// A signal that ends the game during the last key leaves the terminal as the
// player had it, and then ends the program as that signal would have.
extern "C" void restoreTerminalAndEnd(int signal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    raise(signal); // the handler was reset: the default action now ends the program
}

const int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A signal the player's shell ignores (nohup) stays ignored.
void catchEndingSignals(struct sigaction (&previous)[3]) {
    struct sigaction restore {};
    restore.sa_handler = restoreTerminalAndEnd;
    restore.sa_flags = SA_RESETHAND;
    sigemptyset(&restore.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(endingSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(endingSignals[i], &restore, nullptr);
    }
}

void releaseEndingSignals(const struct sigaction (&previous)[3]) {
    for (int i = 0; i < 3; ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
}

} // namespace

namespace platform {

long writeOutput(const char *bytes, std::size_t count) {
    return whenReady(STDOUT_FILENO, POLLOUT, [=] { return write(STDOUT_FILENO, bytes, count); });
}

long readInput(char *into, std::size_t room) {
    return readFrom(STDIN_FILENO, into, room);
}

bool inputWaiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&in, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// On a terminal one key press counts, without Enter: the terminal goes into
// raw mode for that one key and is always put back as it was.
bool readKey() {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return false;
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction previous[3];
    catchEndingSignals(previous);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        readFrom(STDIN_FILENO, &key, 1);
        // Drops the rest of a key that sends several bytes, such as an arrow.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    }
    releaseEndingSignals(previous);
    return true;
}

void asking(Answer /*answer*/) {}

void gameEnded() {}

[[noreturn]] void endProgram() {
    std::exit(0);
}

} // namespace platform
