// The console: the six reads of the game, end of input, the last key press,
// where the game stands for the page, and both standard streams, over what
// the platform's console does (console_platform.h).
//
// Output is flushed only when a read is about to wait for the player, or
// when the page is to be told where the game stands: a player at the terminal
// sees every prompt, and a script whose answers are already waiting pays no
// system call per prompt. Whether a read would wait is asked of the console's
// own input buffer, which knows, rather than of the C++ library's, which may
// not (libc++ always says nothing is waiting).
#include "console_platform.h"
#include "game.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <locale>

namespace {

// A read or write that fails ends the game at once, as the trusted command
// line tools do: one line on standard error with the system's reason, and
// status 1, so that the caller never takes lost text for a game played.
[[noreturn]] void endWithError(const char *what, int error) {
    std::fprintf(stderr, "tarnhold: %s: %s\n", what, std::strerror(error));
    platform::endWithError();
}

// Where the input stands in an escape sequence, such as an arrow key sends at
// a terminal: after ESC, or after ESC [ or ESC O, before the final byte.
enum class Escape { none, started, inSequence };

// Each escape sequence in the bytes becomes one blank, so that its last byte
// never reads as a command letter: ESC alone, or ESC [ or ESC O with what
// follows up to the final byte (0x40 to 0x7E). A byte that cannot belong to
// a sequence, a line end among them, ends it and is read as it is. The bytes
// are rewritten in place; returns how many are kept.
std::size_t collapseEscapes(char *bytes, std::size_t count, Escape &escape) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (escape == Escape::started) {
            escape = Escape::none;
            if (byte == '[' || byte == 'O') {
                escape = Escape::inSequence;
                continue;
            }
        } else if (escape == Escape::inSequence) {
            if (byte >= 0x20 && byte <= 0x3F) // parameters and intermediates
                continue;
            escape = Escape::none;
            if (byte >= 0x40 && byte <= 0x7E) // the final byte
                continue;
        }
        if (byte == 0x1B) {
            bytes[kept++] = ' ';
            escape = Escape::started;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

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
            const long written =
                platform::writeOutput(next, static_cast<std::size_t>(pptr() - next));
            // A write that takes nothing would be tried for ever.
            if (written <= 0)
                endWithError("write error", written < 0 ? errno : EIO);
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
        for (;;) {
            if (!platform::inputWaiting()) {
                // The read waits for the player, who sees what was printed
                // first. The rest of an escape sequence that has not come is
                // not waited for.
                sync();
                escape_ = Escape::none;
            }
            const long got = platform::readInput(in_, sizeof in_);
            if (got < 0)
                readFailed(errno);
            if (got == 0)
                return traits_type::eof();
            const std::size_t kept = collapseEscapes(in_, static_cast<std::size_t>(got), escape_);
            if (kept > 0) {
                setg(in_, in_, in_ + kept);
                return traits_type::to_int_type(*gptr());
            }
        }
    }
    // Called when the buffer is empty: 1 when a read would not wait.
    std::streamsize showmanyc() override {
        return platform::inputWaiting() ? 1 : 0;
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
    // What the game printed before the failed read still reaches the player.
    [[noreturn]] void readFailed(int error) {
        sync();
        endWithError("read error", error);
    }

    std::streambuf *originalIn_;
    std::streambuf *originalOut_;
    Escape escape_ = Escape::none;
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

// The next character, left in the input; EOF at end of input.
int peekChar() {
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
    platform::endProgram();
}

// A word that is not a whole number within the range of int is dropped from
// the input and reads as 0, which every question of the game refuses.
int readNumber() {
    platform::asking(platform::Answer::number);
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
    platform::asking(platform::Answer::enter);
    if (takeChar() == EOF)
        endOfInput();
}

void waitForEnter(char &ch) {
    platform::asking(platform::Answer::enter);
    const int c = takeChar();
    if (c == EOF)
        endOfInput();
    ch = static_cast<char>(c);
}

namespace {

// The next character that is not blank; a blank when the input has ended, so
// that a confirmation reads it as a refusal. The command loop then stops.
char readCharacterFor(platform::Answer answer) {
    platform::asking(answer);
    const int c = peekNonBlank();
    if (c == EOF)
        return ' ';
    input().sbumpc();
    return static_cast<char>(c);
}

} // namespace

char readLetter() {
    return readCharacterFor(platform::Answer::letter);
}

// Read as a command letter is: only the page shows other keys for it.
char readConfirmation() {
    return readCharacterFor(platform::Answer::confirmation);
}

// Far longer than any real name: a longer word keeps its first bytes, and the
// rest is read and dropped, as the other reads drop what they do not keep, so
// that no input can make the game hold or print more than this.
constexpr std::size_t nameLimit = 1000;

std::string readName() {
    platform::asking(platform::Answer::name);
    int c = peekNonBlank();
    if (c == EOF)
        endOfInput();
    std::string name;
    for (; c != EOF && !isBlank(c); c = peekChar()) {
        if (name.size() < nameLimit)
            name += static_cast<char>(c);
        input().sbumpc();
    }
    return name;
}

void pressAnyKey() {
    std::cout << "Press any key to continue . . .";
    std::cout.flush();
    // A key typed ahead is already waiting; otherwise wait for one, unless the
    // input has ended.
    if (!inputEnded()) {
        platform::asking(platform::Answer::key);
        if (input().in_avail() > 0 || !platform::readKey())
            input().sbumpc();
    }
    std::cout << '\n';
    std::cout.flush();
    platform::gameEnded();
}

namespace {

// What was printed before a telling reaches a host that places the telling
// in the output; a plain console, which ignores it, writes nothing early.
void beforeTelling() {
    if (platform::placesTellings())
        std::cout.flush();
}

} // namespace

void tellTurn(int turn) {
    beforeTelling();
    platform::turnBegins(turn);
}

void tellResult(int mode, int turns, int people, int score, int goalLevel,
                const std::string &cityName) {
    beforeTelling();
    platform::gameResult(mode, turns, people, score, goalLevel, cityName.data(), cityName.size());
}
