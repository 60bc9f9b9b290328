/*
 * Feeds typed text to the game's console readers and checks both what they return and what they
 * leave unread. Each case puts a Console in place of the standard streams, calls the reader, then
 * drains the rest of the input with unread(), so taking too much or too little shows as clearly as
 * a wrong value. Cases in which the end of input makes a reader exit run as death tests, since the
 * process would end with them.
 */
#include "console.h"
#include "game.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    std::string typed;
    int value;
    std::string left;
};

// What a test says of a case: the typed text, cut short and with its control
// characters shown as codes.
std::string shown(const std::string &typed) {
    std::string text;
    for (const char c : typed.substr(0, 40)) {
        // Plain char may be signed: without the cast the byte 0xff would show as <-1> instead of
        // <255>.
        const auto code = static_cast<unsigned char>(c);
        text += code >= 0x20 && code < 0x7f ? std::string(1, c) : "<" + std::to_string(code) + ">";
    }
    // The limit counts typed bytes, not shown ones, so the case of ten million digits prints 40
    // nines and "...".
    return typed.size() > 40 ? text + "..." : text;
}

TEST(ReadNumber, TakesOneWordAndRefusesAnythingButAWholeIntAsZero) {
    // A refused word gives 0, just as a typed "-0" does, so the third column matters: it shows
    // that the whole word was taken and the blank after it was not. The NUL row passes its length
    // of 5 because a string built from the bare literal would stop at the first NUL.
    const NumberCase cases[] = {
        {"42\n", 42, "\n"},
        {" \n\t -7 y\n", -7, " y\n"},
        {"+5\n", 5, "\n"},
        {"2147483647\n", 2147483647, "\n"},
        {"-2147483648\n", -2147483647 - 1, "\n"},
        {"2147483648\n", 0, "\n"},
        {"-2147483649\n", 0, "\n"},
        {"123456789012345678901234567890 b\n", 0, " b\n"},
        {"abc b\n", 0, " b\n"},
        {"5x\n", 0, "\n"},
        {"-\n", 0, "\n"},
        {"1-2\n", 0, "\n"},
        {"3\r\n", 3, "\r\n"},
        {"2 y", 2, " y"},
        {"-0\n", 0, "\n"},
        // Hostile words: NULs, control characters and an escape sequence,
        // bytes that are no UTF-8, and ten million digits.
        {std::string("\0\0 b\n", 5), 0, " b\n"},
        {"\x01\x02\x1b[A\x7f b\n", 0, " b\n"},
        {"\xff\xfe\xc3\x28\xe2\x82 b\n", 0, " b\n"},
        {std::string(10 * 1024 * 1024, '9') + " b\n", 0, " b\n"},
    };
    for (const NumberCase &c : cases) {
        // Made anew for each case: its destructor clears the state of std::cin, so an end of input
        // met in one case can't spoil the next.
        Console console(c.typed);
        EXPECT_EQ(readNumber(), c.value) << shown(c.typed);
        // unread() goes to the buffer directly and works even when std::cin has failed, but it
        // empties the buffer, so it must follow the read.
        EXPECT_EQ(console.unread(), c.left) << shown(c.typed);
        EXPECT_EQ(console.output(), "") << shown(c.typed);
    }
}

// No newline follows the word, so the read meets the end of input while still collecting digits.
TEST(ReadNumber, LastWordOfTheInputStillCounts) {
    Console console("17");
    EXPECT_EQ(readNumber(), 17);
    EXPECT_TRUE(inputEnded());
}

TEST(ReadLetter, TakesTheFirstNonBlankAndLeavesTheRest) {
    Console console(" \r\n\tyes\n");
    EXPECT_EQ(readLetter(), 'y');
    EXPECT_EQ(console.unread(), "es\n");
}

// The blank stands for "no letter", as blanks are skipped and can't be a typed answer;
// inputEnded() confirms the reason.
TEST(ReadLetter, GivesABlankOnceTheInputHasEnded) {
    Console console(" \n");
    EXPECT_EQ(readLetter(), ' ');
    EXPECT_TRUE(inputEnded());
}

// A confirmation is read as a command letter is, character for character:
// only the page shows other keys for it.
TEST(ReadConfirmation, ReadsExactlyAsALetter) {
    const std::string typed[] = {" \r\n\tyes\n", "Y\n", "n 1 y\n", "\x1b[Ay\n", "\n\n", "", "b1y"};
    for (const std::string &text : typed) {
        char letter = 0;
        std::string letterLeft;
        bool letterEnded = false;
        {
            Console console(text);
            letter = readLetter();
            // Asked before unread() drains the buffer; afterwards the input would be at its end
            // whatever the reader had done.
            letterEnded = inputEnded();
            letterLeft = console.unread();
        }
        // The block above has ended the first Console, so this read starts from the same full
        // text.
        Console console(text);
        EXPECT_EQ(readConfirmation(), letter) << shown(text);
        EXPECT_EQ(inputEnded(), letterEnded) << shown(text);
        EXPECT_EQ(console.unread(), letterLeft) << shown(text);
    }
}

TEST(ReadName, TakesOneWord) {
    Console console("\n  river bend\n");
    EXPECT_EQ(readName(), "river");
    EXPECT_EQ(console.unread(), " bend\n");
}

// The lengths straddle the limit: 1000 bytes are kept whole, and of 1001 the last is dropped. The
// excess must be consumed too, or the next read would take it for a new word.
TEST(ReadName, KeepsAThousandBytesAndDropsTheRestOfTheWord) {
    const struct {
        std::size_t typed, kept;
    } names[] = {{999, 999}, {1000, 1000}, {1001, 1000}, {200000, 1000}};
    for (const auto &name : names) {
        Console console(std::string(name.typed, 'n') + " bend\n");
        EXPECT_EQ(readName(), std::string(name.kept, 'n')) << name.typed << " bytes typed";
        EXPECT_EQ(console.unread(), " bend\n") << name.typed << " bytes typed";
    }
}

// Blanks count as characters here. For "\r\n" ch gets the '\r' and the '\n' is swallowed with it,
// while in "\rz" the 'z' must stay.
TEST(WaitForEnter, TakesExactlyOneCharacterOrOneCrLf) {
    struct {
        const char *typed;
        char ch;
        const char *left;
    } const cases[] = {
        {"\nz", '\n', "z"},   {"x\n", 'x', "\n"}, {" \n", ' ', "\n"},
        {"\r\nz", '\r', "z"}, {"\rz", '\r', "z"},
    };
    for (const auto &c : cases) {
        Console console(c.typed);
        char ch = 0;
        waitForEnter(ch);
        EXPECT_EQ(ch, c.ch) << c.typed;
        EXPECT_EQ(console.unread(), c.left) << c.typed;
    }
}

TEST(DiscardChar, DropsOneCharacterOrOneCrLf) {
    // The first element names std::pair so that the list's type can be deduced; the braces after
    // it convert to that type.
    for (const auto &[typed, left] : {std::pair{"\nab", "ab"}, {"\r\nab", "ab"}, {"ab", "b"}}) {
        Console console(typed);
        discardChar();
        EXPECT_EQ(console.unread(), left) << typed;
    }
}

TEST(EndOfInput, EndsTheGameAtEveryReadButTheLetter) {
    // EXPECT_EXIT runs the block in a child process and fails if read() returns. The empty pattern
    // accepts whatever is on stderr.
    const auto ended = [](auto read, const char *typed) {
        EXPECT_EXIT(
            {
                Console console(typed);
                read();
            },
            testing::ExitedWithCode(0), "")
            << typed;
    };
    // The game's own exit message goes to the swapped console, so the exit
    // status is what is checked here; the game tests read the message.
    ended([] { readNumber(); }, "");
    ended([] { readNumber(); }, " \n ");
    // Unlike "17" above, a refused word that runs into the end of input isn't answered with 0: the
    // game ends.
    ended([] { readNumber(); }, "abc");
    ended([] { readName(); }, "\n");
    ended([] { discardChar(); }, "");
    ended(
        [] {
            char ch = 0;
            waitForEnter(ch);
        },
        "");
}

TEST(PressAnyKey, TakesOneTypedKeyOrNoneWhenTheInputHasEnded) {
    {
        Console console("kz");
        pressAnyKey();
        EXPECT_EQ(console.output(), "Press any key to continue . . .\n");
        EXPECT_EQ(console.unread(), "z");
    }
    {
        Console console("");
        // Console clears the stream state, so the end of input is set by hand, as if an earlier
        // read had met it.
        std::cin.setstate(std::ios::eofbit);
        pressAnyKey();
        EXPECT_EQ(console.output(), "Press any key to continue . . .\n");
    }
}

} // namespace
