// The console: the five reads of the game, end of input, the last key press,
// and the output in large blocks.
//
// Output is flushed only when a read is about to wait for the player: a
// player at the terminal sees every prompt, and a script whose answers are
// already waiting pays no system call per prompt.
#include "game.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <conio.h>
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// One write to standard output: the count of bytes written, or -1.
long writeOutput(const char *bytes, std::size_t count) {
#ifdef _WIN32
    return _write(1, bytes, static_cast<unsigned>(count));
#else
    return static_cast<long>(write(STDOUT_FILENO, bytes, count));
#endif
}

// Standard output in blocks of 64 KiB written straight to the file: the
// stream's own file buffer writes blocks of 8 KiB and costs more for every
// piece of text. The game's only class: an adapter to the platform, no state
// of the game.
class BlockOutput : public std::streambuf {
  public:
    BlockOutput() : original_(std::cout.rdbuf(this)) {
        setp(block_, block_ + sizeof block_);
    }
    // Whatever is left goes out, and the stream gets its own buffer back for
    // the flushes of the program's very end.
    ~BlockOutput() override {
        BlockOutput::sync();
        std::cout.rdbuf(original_);
    }
    BlockOutput(const BlockOutput &) = delete;
    BlockOutput &operator=(const BlockOutput &) = delete;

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
        setp(block_, block_ + sizeof block_);
        return 0;
    }
    int overflow(int c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

  private:
    std::streambuf *original_;
    char block_[1 << 16];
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

void useBlockOutput() {
    static BlockOutput output;
}

bool inputEnded() {
    return std::cin.eof();
}

// There is nobody left to answer: say so on a line of its own and stop.
void endOfInput() {
    std::cout << "\nThe input has ended.\n";
    std::cout.flush();
    std::exit(0);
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

#ifdef _WIN32
void readOneKey() {
    if (_isatty(_fileno(stdin)) != 0)
        _getch();
    else
        input().sbumpc();
}
#else
// On a terminal one key press counts, without Enter: the terminal goes into
// raw mode for that one key and is always put back as it was.
void readOneKey() {
    termios saved{};
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        input().sbumpc();
        return;
    }
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key = 0;
        while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        // Drops the rest of a key that sends several bytes, such as an arrow.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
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
}
