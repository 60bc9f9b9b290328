// No input may crash the game, hang it, leave it prompting after the input
// has ended, or drive a count of workers, land, people or goods below zero.
#include "bot.h"
#include "game_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <vector>

namespace {

const std::string ended = "\nThe input has ended.\n";
const std::string pause = "Press any key to continue . . .\n";

// Every count the overview shows is 0 or more, food alone excepted.
void expectNoNegativeCounts(const std::string &output, const std::string &what) {
    static const std::regex line("(LAND    : |PEOPLE  : |SUPPLIES: Food *-?\\d+)[^\\n]*-\\d");
    EXPECT_FALSE(std::regex_search(output, line)) << what;
    EXPECT_EQ(output.find("There are -"), std::string::npos) << what;
}

// Two long games as a script would type them: goal-based mode up to the
// naming of the village and beyond, and score mode to its final report.
struct Script {
    std::string typed;
    long clock;
};

std::vector<Script> longScripts() {
    const long goalClock = clockForFirstGoal(3);
    const BotGame goal = playBot(1, goalClock, 30, "", "riverbend", 8);
    const BotGame score = playBot(2, defaultClock, 100, "", "riverbend", 2);
    EXPECT_NE(goal.transcript.find(">NEWS OF RIVERBEND VILLAGE"), std::string::npos);
    EXPECT_NE(score.transcript.find("Please name your village: "), std::string::npos);
    EXPECT_NE(score.transcript.find("FINAL SCORE REPORT"), std::string::npos);
    for (const BotGame *game : {&goal, &score}) {
        for (const char *heading :
             {"\nBUILD\n", "\nCLEAR\n", "\nEXPERIMENT\n", "\nHUNT\n", "\nMINE\n", "\nPLANT\n",
              "\nSURVEY\n", "\nTRADE\n", "\nRESOURCE OVERVIEW\n"})
            EXPECT_NE(game->transcript.find(heading), std::string::npos) << heading;
        expectNoNegativeCounts(game->transcript, "bot game");
    }
    return {{goal.typed, goalClock}, {score.typed, defaultClock}};
}

// After every line, and in the middle of every line of two characters or more.
std::vector<std::size_t> cuts(const std::string &typed) {
    std::vector<std::size_t> at;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i] != '\n')
            continue;
        if (i - lineStart >= 2)
            at.push_back(lineStart + (i - lineStart) / 2);
        at.push_back(i + 1);
        lineStart = i + 1;
    }
    return at;
}

TEST(EndOfInput, ALongGameCutAnywhereEndsAtOnceWithNoPromptAfter) {
    for (const Script &script : longScripts()) {
        const std::vector<std::size_t> at = cuts(script.typed);
        std::vector<std::future<GameRun>> runs;
        std::size_t checked = 0;
        // Two games at a time, one on each core.
        for (std::size_t i = 0; i < at.size(); i += 2) {
            for (std::size_t j = i; j < std::min(i + 2, at.size()); ++j)
                runs.push_back(std::async(std::launch::async, runGame,
                                          script.typed.substr(0, at[j]), script.clock,
                                          hangLimit()));
            for (auto &run : runs) {
                const GameRun r = run.get();
                const std::string where = "cut at " + std::to_string(at[checked++]);
                ASSERT_TRUE(endedInTime(r)) << where;
                ASSERT_EQ(r.exitStatus, 0) << where;
                ASSERT_TRUE(endsWith(r.output, ended) || endsWith(r.output, pause))
                    << where << "\n"
                    << r.output.substr(r.output.size() - 300);
                EXPECT_EQ(r.output.find(ended), r.output.rfind(ended)) << where;
            }
            runs.clear();
        }
        EXPECT_GT(checked, 1000u);
    }
}

TEST(HostileInput, EveryNumericPromptSurvivesAnyWord) {
    const std::string tokens[] = {
        "abc",
        "2147483647",
        "2147483648",
        "-2147483649",
        "123456789012345678901234567890",
        "+5",
        "5x",
        "-0",
        std::string("\0\0", 2),
        "\x01\x02\x1b[A\x7f",
        "\xff\xfe\xc3\x28\xe2\x82",
        std::string(10 * 1024 * 1024, '9'),
    };
    const std::string start = "2\n\n\n";
    const std::string prompts[] = {"", "b ", "c ", "h ", "m ", "p ", "s "};
    const std::string rest = "\nv z\n" + std::string("\nh 3 y z\n") + "\nz\n";
    for (const std::string &token : tokens) {
        for (const std::string &prompt : prompts) {
            const std::string input =
                prompt.empty() ? token + "\n2\n\n" + rest : start + prompt + token + rest;
            const GameRun run = runGame(input);
            const std::string what = "'" + prompt + token.substr(0, 12) + "'";
            ASSERT_TRUE(endedInTime(run)) << what;
            ASSERT_EQ(run.exitStatus, 0) << what;
            EXPECT_TRUE(endsWith(run.output, ended)) << what;
            EXPECT_NE(run.output.find(">>TURN 3 : AUTUMN, YEAR 1"), std::string::npos) << what;
            expectNoNegativeCounts(run.output, what);
        }
    }
}

TEST(HostileInput, BlanksAndControlCharactersAtTheCommandPrompt) {
    const std::string inputs[] = {
        "2\n\n\n" + std::string(10 * 1024 * 1024, ' ') + "\nz\n",
        std::string("2\n\n\n\0\x01\x7f\xff q v z\n", 15),
        "2\r\n\r\n\r\nv\r\nz\r\n",
    };
    for (const std::string &input : inputs) {
        const GameRun run = runGame(input);
        ASSERT_TRUE(endedInTime(run));
        ASSERT_EQ(run.exitStatus, 0);
        EXPECT_TRUE(endsWith(run.output, "Press enter for command menu." + ended))
            << run.output.substr(run.output.size() - 300);
        EXPECT_NE(run.output.find(">>TURN 2 : SUMMER"), std::string::npos);
    }
}

// The fuzzing seeds, and every input the fuzzer ever found a fault with.
TEST(FuzzFindings, EveryInputEndsTheGameCleanly) {
    namespace fs = std::filesystem;
    int played = 0;
    for (const char *dir : {SOURCE_DIR "/fuzz/corpus", SOURCE_DIR "/tests/data/fuzz"}) {
        if (!fs::is_directory(dir))
            continue;
        for (const auto &entry : fs::directory_iterator(dir)) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream input;
            input << file.rdbuf();
            const GameRun run = runGame(input.str());
            const std::string what = entry.path().filename().string();
            EXPECT_TRUE(endedInTime(run)) << what;
            EXPECT_EQ(run.exitStatus, 0) << what;
            EXPECT_TRUE(endsWith(run.output, ended) || endsWith(run.output, pause)) << what;
            expectNoNegativeCounts(run.output, what);
            ++played;
        }
    }
    EXPECT_GE(played, 5);
}

TEST(PipeDriver, EveryPromptReachesThePipeBeforeTheGameWaits) {
    // The bot answers only once it sees a prompt; a prompt kept back in the
    // game's buffer would leave both waiting until the bot gives up.
    const BotGame game = playBot(2, defaultClock + 7, 100, "", "riverbend", 3);
    ASSERT_FALSE(game.hung) << "a prompt was kept back: the bot waited " << hangLimit() << " s";
    EXPECT_EQ(game.exitStatus, 0);
    EXPECT_TRUE(endsWith(game.transcript, pause))
        << game.transcript.substr(game.transcript.size() - 300);
}

} // namespace
