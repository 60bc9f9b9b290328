// The console: the five reads of the game, end of input, the last key press,
// and the platform's side of both streams: a terminal or a file on POSIX and
// Windows, the page in a web browser.
//
// Output is flushed only when a read is about to wait for the player: a
// player at the terminal sees every prompt, and a script whose answers are
// already waiting pays no system call per prompt. Whether a read would wait
// is asked of the console's own input buffer, which knows, rather than of the
// C++ library's, which may not (libc++ always says nothing is waiting).
#include "game.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <locale>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif defined(_WIN32)
#include <conio.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

#if defined(__EMSCRIPTEN__)
// The page (or the node host of the tests) supplies these on the module: the
// output to show, the typed lines to read, and the last key press.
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
EM_JS(void, pageGameEnded, (), {
    Module.tarnholdEnded();
});
// A read that is never answered: the game stops where it is, without the
// exception that exit() would throw through the page's promises.
EM_ASYNC_JS(void, pageHalt, (), {
    await new Promise(function() {});
});
// clang-format on
#endif

namespace {

#if defined(__EMSCRIPTEN__)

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

// The page shows that the game is over and offers another.
void gameEnded() {
    pageGameEnded();
}

[[noreturn]] void endProgram() {
    gameEnded();
    pageHalt();
    std::abort(); // never reached
}

#elif defined(_WIN32)

long writeOutput(const char *bytes, std::size_t count) {
    return _write(1, bytes, static_cast<unsigned>(count));
}

long readInput(char *into, std::size_t room) {
    return _read(0, into, static_cast<unsigned>(room));
}

// A file never makes a read wait; a pipe does when it is empty; the console
// is taken to be waiting for the player.
bool inputWaiting() {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(0));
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

#else

long writeOutput(const char *bytes, std::size_t count) {
    return static_cast<long>(write(STDOUT_FILENO, bytes, count));
}

long readInput(char *into, std::size_t room) {
    long got = 0;
    do {
        got = static_cast<long>(read(STDIN_FILENO, into, room));
    } while (got < 0 && errno == EINTR);
    return got;
}

// Ready means a read returns at once: with bytes, or at the end of input.
bool inputWaiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&in, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

#endif

#if !defined(__EMSCRIPTEN__)
// At a console the program ends with the game; the page is told instead.
void gameEnded() {}

[[noreturn]] void endProgram() {
    std::exit(0);
}
#endif

// Standard input and output in blocks of 64 KiB, read from and written to the
// file directly: the stream's own file buffers write blocks of 8 KiB, cost
// more for every piece of text, and cannot all tell what input is waiting.
// An adapter to the platform, with no state of the game.
class ConsoleBuffer : public std::streambuf {
  public:
    ConsoleBuffer() : originalIn_(std::cin.rdbuf(this)), originalOut_(std::cout.rdbuf(this)) {
        setg(in_, in_, in_);
        setp(out_, out_ + sizeof out_);
    }
    // Whatever is left goes out, and the streams get their own buffers back
    // for the flushes of the program's very end.
    ~ConsoleBuffer() override {
        ConsoleBuffer::sync();
        std::cin.rdbuf(originalIn_);
        std::cout.rdbuf(originalOut_);
    }
    ConsoleBuffer(const ConsoleBuffer &) = delete;
    ConsoleBuffer &operator=(const ConsoleBuffer &) = delete;

  protected:
    int sync() override {
        for (const char *next = pbase(); next < pptr();) {
            const long written = writeOutput(next, static_cast<std::size_t>(pptr() - next));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return -1;
            next += written;
        }
        setp(out_, out_ + sizeof out_);
        return 0;
    }
    int overflow(int c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    int underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const long got = readInput(in_, sizeof in_);
        if (got <= 0)
            return traits_type::eof();
        setg(in_, in_, in_ + got);
        return traits_type::to_int_type(*gptr());
    }
    // Called when the buffer is empty: 1 when a read would not wait.
    std::streamsize showmanyc() override {
        return inputWaiting() ? 1 : 0;
    }
    // Whole pieces of text are copied at once (libc++ copies a character at a
    // time).
    std::streamsize xsputn(const char *text, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            if (pptr() == epptr() && sync() != 0)
                break;
            const std::streamsize room = std::min<std::streamsize>(epptr() - pptr(), count - done);
            std::memcpy(pptr(), text + done, static_cast<std::size_t>(room));
            pbump(static_cast<int>(room));
            done += room;
        }
        return done;
    }

  private:
    std::streambuf *originalIn_;
    std::streambuf *originalOut_;
    char in_[1 << 16];
    char out_[1 << 16];
};

// Whole numbers in plain decimal straight into the output: libc++ formats
// each one through the C library's snprintf, which costs more than the rest
// of a command. Anything with a width, a sign or another base goes the
// library's way.
class PlainNumbers : public std::num_put<char> {
  protected:
    iter_type do_put(iter_type out, std::ios_base &format, char fill, long value) const override {
        return put(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base &format, char fill,
                     long long value) const override {
        return put(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base &format, char fill,
                     unsigned long value) const override {
        return put(out, format, fill, value);
    }
    iter_type do_put(iter_type out, std::ios_base &format, char fill,
                     unsigned long long value) const override {
        return put(out, format, fill, value);
    }

  private:
    template <typename Whole>
    iter_type put(iter_type out, std::ios_base &format, char fill, Whole value) const {
        const std::ios_base::fmtflags special =
            std::ios_base::showpos | std::ios_base::showbase | std::ios_base::uppercase;
        if (format.width() != 0 || (format.flags() & special) != 0 ||
            (format.flags() & std::ios_base::basefield) != std::ios_base::dec)
            return std::num_put<char>::do_put(out, format, fill, value);
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return std::copy(static_cast<const char *>(digits), end, out);
    }
};

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::streambuf &input() {
    return *std::cin.rdbuf();
}

// The next character, left in the input; EOF at end of input. When the read
// would have to wait, whatever was printed reaches the player first.
int peekChar() {
    if (input().in_avail() <= 0)
        std::cout.flush();
    const int c = input().sgetc();
    if (c == EOF)
        std::cin.setstate(std::ios::eofbit);
    return c;
}

// Skips blanks and line ends one at a time, so that a buffer holding only the
// line end after the last answer never passes for waiting input.
int peekNonBlank() {
    int c = peekChar();
    while (c != EOF && isBlank(c)) {
        input().sbumpc();
        c = peekChar();
    }
    return c;
}

// Takes one character, whatever it is; a CR LF pair counts as one line end.
int takeChar() {
    const int c = peekChar();
    if (c == EOF)
        return EOF;
    input().sbumpc();
    // Only look for the LF when it is already there: a lone CR must not wait.
    if (c == '\r' && input().in_avail() > 0 && input().sgetc() == '\n')
        input().sbumpc();
    return c;
}

} // namespace

void useConsoleStreams() {
    static ConsoleBuffer console;
    std::cout.imbue(std::locale(std::cout.getloc(), new PlainNumbers));
}

bool inputEnded() {
    return std::cin.eof();
}

// There is nobody left to answer: say so on a line of its own and stop.
void endOfInput() {
    std::cout << "\nThe input has ended.\n";
    std::cout.flush();
    endProgram();
}

// A word that is not a whole number within the range of int is dropped from
// the input and reads as 0, which every question of the game refuses.
int readNumber() {
    int c = peekNonBlank();
    if (c == EOF)
        endOfInput();
    bool negative = false;
    bool digits = false;
    bool wellFormed = true;
    long long value = 0;
    if (c == '+' || c == '-') {
        negative = c == '-';
        input().sbumpc();
        c = peekChar();
    }
    for (; c != EOF && !isBlank(c); c = peekChar()) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (value <= INT_MAX + 1LL)
                value = value * 10 + (c - '0');
        } else {
            wellFormed = false;
        }
        input().sbumpc();
    }
    if (negative)
        value = -value;
    if (digits && wellFormed && value >= INT_MIN && value <= INT_MAX)
        return static_cast<int>(value);
    if (c == EOF)
        endOfInput();
    return 0;
}

void discardChar() {
    if (takeChar() == EOF)
        endOfInput();
}

void waitForEnter(char &ch) {
    const int c = takeChar();
    if (c == EOF)
        endOfInput();
    ch = static_cast<char>(c);
}

// The next character that is not blank; a blank when the input has ended, so
// that a confirmation reads it as a refusal. The command loop then stops.
char readLetter() {
    const int c = peekNonBlank();
    if (c == EOF)
        return ' ';
    input().sbumpc();
    return static_cast<char>(c);
}

std::string readName() {
    int c = peekNonBlank();
    if (c == EOF)
        endOfInput();
    std::string name;
    for (; c != EOF && !isBlank(c); c = peekChar()) {
        name += static_cast<char>(c);
        input().sbumpc();
    }
    return name;
}

namespace {

#if defined(__EMSCRIPTEN__)
// The page takes any key or a tap; the tests' node host takes one character.
void readOneKey() {
    pageKey();
}
#elif defined(_WIN32)
void readOneKey() {
    if (_isatty(_fileno(stdin)) != 0)
        _getch();
    else
        input().sbumpc();
}
#else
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

// On a terminal one key press counts, without Enter: the terminal goes into
// raw mode for that one key and is always put back as it was.
void readOneKey() {
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
        input().sbumpc();
        return;
    }
    termios raw = savedTerminal;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction previous[3];
    catchEndingSignals(previous);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        // Drops the rest of a key that sends several bytes, such as an arrow.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    }
    releaseEndingSignals(previous);
}
#endif

} // namespace

void pressAnyKey() {
    std::cout << "Press any key to continue . . .";
    std::cout.flush();
    // A key typed ahead is already waiting; otherwise wait for one, unless the
    // input has ended.
    if (!inputEnded()) {
        if (input().in_avail() > 0)
            input().sbumpc();
        else
            readOneKey();
    }
    std::cout << '\n';
    std::cout.flush();
    gameEnded();
}
