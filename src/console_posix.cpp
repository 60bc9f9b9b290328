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

// Polls fd, again after a signal, for at most timeout milliseconds (-1 for as
// long as it takes): whether it is ready, or in a state that the read or
// write itself then reports.
bool pollReady(int fd, short events, int timeout) {
    pollfd ready{fd, events, 0};
    int count = 0;
    do {
        count = poll(&ready, 1, timeout);
    } while (count < 0 && errno == EINTR);
    return count > 0;
}

bool mustWait() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// Runs a read or write on fd until it goes through: the count it moved, or
// -1 on an error that waiting cannot mend. A signal is waited out, and so is
// a descriptor that another program sharing the terminal or the pipe has
// left non-blocking: neither is an error nor the end of input.
template <typename Transfer> long whenReady(int fd, short events, Transfer transfer) {
    for (;;) {
        const auto moved = static_cast<long>(transfer());
        if (moved >= 0)
            return moved;
        if (errno != EINTR && (!mustWait() || !pollReady(fd, events, -1)))
            return -1;
    }
}

long readFrom(int fd, char *into, std::size_t room) {
    return whenReady(fd, POLLIN, [=] { return read(fd, into, room); });
}

// While the last key is read the terminal is in single-key mode. The signal
// handlers find its settings here, as they cannot be handed anything, and
// what they call is all safe in a handler.
termios savedTerminal{};
termios keyTerminal{};
volatile sig_atomic_t inKeyMode = 0;

// The terminal is the game's to change only while the game is its foreground
// job, or when it is not the game's controlling terminal at all; a job in the
// background that changed it would change it under the player's shell.
bool inForeground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == getpgrp();
}

void enterKeyMode() {
    if (inForeground() && tcsetattr(STDIN_FILENO, TCSANOW, &keyTerminal) == 0)
        inKeyMode = 1;
}

void leaveKeyMode(int when) {
    if (inKeyMode != 0 && inForeground())
        tcsetattr(STDIN_FILENO, when, &savedTerminal);
    inKeyMode = 0;
}

// The signals whose default action ends the program, each of which the game
// catches during the last key, so as to give the terminal back first.
// SIGKILL cannot be caught. Linux ends the program on SIGIO, SIGPWR and
// SIGSTKFLT too, where the BSDs ignore SIGIO.
const int endingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef __linux__
    SIGIO,   SIGPWR,  SIGSTKFLT,
#endif
};

bool endsTheGame(int signal) {
    for (const int ending : endingSignals)
        if (signal == ending)
            return true;
#ifdef SIGRTMIN
    // The real-time signals end the program by default too.
    return signal >= SIGRTMIN && signal <= SIGRTMAX;
#else
    return false;
#endif
}

// Those, and the stop and the continue, held back while the game changes the
// terminal's mode and while any of their handlers runs. Filled in before the
// handlers are set, which then only read it.
sigset_t keySignals{};

void fillKeySignals() {
    sigemptyset(&keySignals);
    for (int signal = 1; signal < NSIG; ++signal)
        if (endsTheGame(signal) || signal == SIGTSTP || signal == SIGCONT)
            sigaddset(&keySignals, signal);
}

void catchSignal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // No handler of these runs inside another.
    action.sa_mask = keySignals;
    sigaction(signal, &action, nullptr);
}

// A signal that ends the game during the last key leaves the terminal as the
// player had it, and then ends the program as that signal would have: held
// back until the handler returns, it then meets its default action.
extern "C" void restoreTerminalAndEnd(int signal) {
    leaveKeyMode(TCSANOW);
    catchSignal(signal, SIG_DFL);
    raise(signal);
}

// A stop (kill -TSTP; Ctrl-Z is read as the key) gives the terminal its own
// settings back and stops the game as by default. Once continued the stop is
// caught again and the key awaited as before, also where the system did not
// stop the game at all (an orphaned process group).
extern "C" void stopWithTerminalBack(int /*signal*/) {
    const int error = errno;
    leaveKeyMode(TCSANOW);
    catchSignal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // the game stops here until continued
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    catchSignal(SIGTSTP, stopWithTerminalBack);
    enterKeyMode();
    errno = error;
}

// Continued in the foreground (fg), the game takes a single key again; in the
// background (bg) it leaves the terminal alone, and its read stops it until
// it is brought forward.
extern "C" void resumeKeyMode(int /*signal*/) {
    const int error = errno;
    enterKeyMode();
    errno = error;
}

// What each signal the game catches did before the last key, by its number.
using KeySignalActions = struct sigaction[NSIG];

// A signal the player's shell ignores (nohup) stays ignored; a continue
// continues the game all the same, and is always caught.
void catchKeySignals(KeySignalActions &previous) {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&keySignals, signal) != 1)
            continue;
        sigaction(signal, nullptr, &previous[signal]);
        if (signal == SIGCONT)
            catchSignal(SIGCONT, resumeKeyMode);
        else if (previous[signal].sa_handler == SIG_IGN)
            continue;
        else if (signal == SIGTSTP)
            catchSignal(SIGTSTP, stopWithTerminalBack);
        else
            catchSignal(signal, restoreTerminalAndEnd);
    }
}

void releaseKeySignals(const KeySignalActions &previous) {
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&keySignals, signal) == 1)
            sigaction(signal, &previous[signal], nullptr);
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
    return pollReady(STDIN_FILENO, POLLIN, 0);
}

// On a terminal one key press counts, without Enter: the terminal goes into
// single-key mode for that one key and is always put back as it was. The
// signals that change the mode are held back while the game changes it.
bool readKey() {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return false;
    keyTerminal = savedTerminal;
    keyTerminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    keyTerminal.c_cc[VMIN] = 1;
    keyTerminal.c_cc[VTIME] = 0;
    fillKeySignals();
    sigset_t before;
    KeySignalActions previous;
    sigprocmask(SIG_BLOCK, &keySignals, &before);
    catchKeySignals(previous);
    enterKeyMode();
    sigprocmask(SIG_SETMASK, &before, nullptr);
    char key = 0;
    const long got = readFrom(STDIN_FILENO, &key, 1);
    const int error = errno;
    sigprocmask(SIG_BLOCK, &keySignals, nullptr);
    // Drops the rest of a key that sends several bytes, such as an arrow.
    leaveKeyMode(TCSAFLUSH);
    releaseKeySignals(previous);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return got >= 0;
}

[[noreturn]] void endProgram() {
    std::exit(0);
}

[[noreturn]] void endWithError() {
    std::_Exit(1);
}

} // namespace platform
