// What the game tells the page of where it stands: each turn as it begins,
// before its header, and once the game is over its result, before the last
// key; no result when the input ends in mid-game. These games are played by
// told_game, whose console writes each telling into the output at the place
// where the page takes it (told_platform.cpp); around the tellings the output
// is the game's own, byte for byte.
#include "bot.h"
#include "game.h"
#include "game_runner.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

namespace {

struct Result {
    int mode = -1, turns = -1, people = -1, score = -1, goalLevel = -1;
    std::string name;
};

// The tellings of one game, each where it came in the game's own output.
struct ToldGame {
    std::string output;
    int exitStatus = -1;
    std::vector<std::pair<std::size_t, int>> turns; // where, and the turn told
    std::vector<std::pair<std::size_t, Result>> results;
    std::string unreadable; // a telling that could not be read, if any
};

// Takes the tellings, "\x01turn N\x02" and "\x01result M T P S G L NAME\x02"
// (L the name's length), out of the output.
ToldGame playTold(const std::string &typed, long clock) {
    const GameRun run = runGame(typed, clock, hangLimit(), TOLD_GAME);
    ToldGame told;
    told.exitStatus = run.exitStatus;
    const std::string &all = run.output;
    for (std::size_t i = 0; i < all.size();) {
        if (all[i] != '\x01') {
            told.output += all[i++];
            continue;
        }
        std::istringstream fields(all.substr(i + 1, 200));
        std::string kind;
        fields >> kind;
        std::size_t end = std::string::npos;
        if (kind == "turn") {
            int turn = 0;
            fields >> turn;
            end = all.find('\x02', i);
            told.turns.emplace_back(told.output.size(), turn);
        } else if (kind == "result") {
            Result result;
            std::size_t length = 0;
            fields >> result.mode >> result.turns >> result.people >> result.score >>
                result.goalLevel >> length;
            const auto nameAt = i + 1 + static_cast<std::size_t>(fields.tellg()) + 1;
            result.name = all.substr(nameAt, length);
            end = nameAt + length;
            told.results.emplace_back(told.output.size(), result);
        }
        if (!fields || end >= all.size() || all[end] != '\x02') {
            told.unreadable = all.substr(i, 80);
            break;
        }
        i = end + 1;
    }
    return told;
}

std::string repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// The last number the output shows after label, or fallback when it shows
// none.
int lastNumber(const std::string &output, const std::string &label, int fallback) {
    const auto at = output.rfind(label);
    if (at == std::string::npos)
        return fallback;
    return static_cast<int>(std::strtol(output.c_str() + at + label.size(), nullptr, 10));
}

// The result as the game's own output shows it: the turns it headed, the
// people of its last overview, the score of its report or its last status
// (goal-based mode computes none), and the level of its last goal line (score
// mode draws the first goal and climbs no further).
Result shownResult(int mode, const std::string &output, const std::string &name) {
    Result shown;
    shown.mode = mode;
    const std::regex header("\n>>TURN \\d+ : ");
    shown.turns = static_cast<int>(
        std::distance(std::sregex_iterator(output.begin(), output.end(), header), {}));
    shown.people = lastNumber(output, "PEOPLE  : Total", -1);
    shown.score = mode == scoreMode
                      ? lastNumber(output, "FINAL SCORE:    ", lastNumber(output, "\nScore: ", -1))
                      : 0;
    shown.goalLevel = mode == goalBasedMode ? lastNumber(output, "\nLevel ", -1) : 1;
    shown.name = name;
    return shown;
}

std::string fileText(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct TellingCase {
    std::string what;
    std::string typed;
    long clock;
    int mode;
    bool ends;        // by the game's own end, not the input's
    std::string name; // as the game keeps it
    std::string lastWords;
};

// A goal-based game on into free play, and then the people left to starve.
TellingCase freePlayGame() {
    const long clock = defaultClock + 1;
    const BotGame bot = playBot(1, clock, 100, "You are now in free play mode.");
    EXPECT_NE(bot.transcript.find("You are now in free play mode."), std::string::npos)
        << "the bot no longer reaches free play in this game";
    return {"a goal-based game ended in free play",
            bot.typed + repeat("\nz\n", 80),
            clock,
            goalBasedMode,
            true,
            "RIVERBEND",
            "Game over.\n\n"};
}

TEST(Told, EachTurnAsItBeginsAndTheResultBeforeTheLastKey) {
    // A name of any bytes but the two that mark the tellings here.
    const std::string name = "Ri\xc3\xa9v\xff\x7f~";
    std::string score = fileText(SOURCE_DIR "/fuzz/corpus/score_game.txt");
    score.replace(score.find("\nriverbend\n"), 11, "\n" + name + "\n");
    const std::string gameOver = "Game over.\n\n";
    const TellingCase cases[] = {
        {"a score game to its report", score, defaultClock, scoreMode, true, name,
         "Rest well, mighty ruler!\n\n"},
        {"a score game whose people are gone", "2\n\n" + repeat("\nz\n", 40), defaultClock,
         scoreMode, true, "", gameOver},
        {"a goal-based game whose people are gone", "1\n\n" + repeat("\nz\n", 40), defaultClock,
         goalBasedMode, true, "", gameOver},
        freePlayGame(),
        {"a game whose input ends in its second turn", "2\n\n\nz\n", defaultClock, scoreMode, false,
         "", ""},
    };
    for (const TellingCase &c : cases) {
        const ToldGame told = playTold(c.typed, c.clock);
        ASSERT_EQ(told.unreadable, "") << c.what;
        const GameRun played = runGame(c.typed, c.clock);
        EXPECT_EQ(told.output, played.output) << c.what;
        EXPECT_EQ(told.exitStatus, 0) << c.what;

        // Every turn, from the first on, right before its header.
        const Result shown = shownResult(c.mode, told.output, c.name);
        ASSERT_EQ(static_cast<int>(told.turns.size()), shown.turns) << c.what;
        for (std::size_t i = 0; i < told.turns.size(); ++i) {
            const auto &[at, turn] = told.turns[i];
            EXPECT_EQ(turn, static_cast<int>(i) + 1) << c.what;
            const std::string header = "\n>>TURN " + std::to_string(i + 1) + " : ";
            EXPECT_EQ(told.output.compare(at, header.size(), header), 0)
                << c.what << ", turn " << turn;
        }

        if (!c.ends) {
            EXPECT_TRUE(told.results.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(told.results.size(), 1U) << c.what;
        const auto &[at, result] = told.results[0];
        EXPECT_EQ(told.output.substr(at), prompt("lastKey") + "\n") << c.what;
        EXPECT_TRUE(endsWith(told.output.substr(0, at), c.lastWords)) << c.what;
        EXPECT_EQ(result.mode, shown.mode) << c.what;
        EXPECT_EQ(result.turns, shown.turns) << c.what;
        EXPECT_EQ(result.people, shown.people) << c.what;
        EXPECT_EQ(result.score, shown.score) << c.what;
        EXPECT_EQ(result.goalLevel, shown.goalLevel) << c.what;
        EXPECT_EQ(result.name, shown.name) << c.what;
    }
}

} // namespace
