// No input may crash the game, hang it, leave it prompting after the input
// has ended, or drive a count of workers, land, people or goods below zero.
#include "bot.h"
#include "game.h"
#include "game_runner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

const std::string ended = "\nThe input has ended.\n";
const std::string pause = prompt("lastKey") + "\n";

// Every count the overview shows is 0 or more, food alone excepted.
void expectNoNegativeCounts(const std::string &output, const std::string &what) {
    static const std::regex line("(LAND    : |PEOPLE  : |SUPPLIES: Food *-?\\d+)[^\\n]*-\\d");
    EXPECT_FALSE(std::regex_search(output, line)) << what;
    EXPECT_EQ(output.find("There are -"), std::string::npos) << what;
}

// Two long games as a script would type them: goal-based mode up to the
// naming of the village and beyond, and score mode to its final report.
struct Script {
    BotGame game;
    long clock;
};

std::vector<Script> longScripts() {
    const long goalClock = clockForFirstGoal(toolGoal);
    std::vector<Script> scripts = {
        {playBot(1, goalClock, 30, "", "riverbend", 8), goalClock},
        {playBot(2, defaultClock, 100, "", "riverbend", 2), defaultClock}};
    const BotGame &goal = scripts[0].game, &score = scripts[1].game;
    EXPECT_NE(goal.transcript.find(">NEWS OF RIVERBEND VILLAGE"), std::string::npos);
    EXPECT_NE(score.transcript.find("Please name your village: "), std::string::npos);
    EXPECT_NE(score.transcript.find("FINAL SCORE REPORT"), std::string::npos);
    for (const Script &script : scripts) {
        const BotGame &game = script.game;
        EXPECT_FALSE(game.hung);
        for (const char *heading :
             {"\nBUILD\n", "\nCLEAR\n", "\nEXPERIMENT\n", "\nHUNT\n", "\nMINE\n", "\nPLANT\n",
              "\nSURVEY\n", "\nTRADE\n", "\nRESOURCE OVERVIEW\n"})
            EXPECT_NE(game.transcript.find(heading), std::string::npos) << heading;
        expectNoNegativeCounts(game.transcript, "bot game");
    }
    return scripts;
}

// What the game asks for when its output ends with shown: the prompt's name
// in tests/prompts.txt. A quantity or a Y or N belongs to the command whose
// heading came last.
std::string promptKind(const std::string &shown) {
    static const char *const commands[][2] = {
        {"\nBUILD\n", "build"},   {"\nCLEAR\n", "clear"}, {"\nEXPERIMENT\n", "experiment"},
        {"\nHUNT\n", "hunt"},     {"\nMINE\n", "mine"},   {"\nPLANT\n", "plant"},
        {"\nSURVEY\n", "survey"}, {"\nTRADE\n", "trade"},
    };
    static const std::set<std::string> quantities = {"houses", "areas",     "hunters", "miners",
                                                     "land",   "surveyors", "crystals"};
    std::string kind = promptAtEnd(shown);
    // The two modes name the village in two places: at the first goal
    // reached, and at a hundred people.
    if (kind == "villageName")
        return shown.find("\n>GOAL\n") != std::string::npos ? "villageName, goal mode"
                                                            : "villageName, score mode";
    if (quantities.count(kind) != 0)
        kind = "quantity";
    if (kind != "quantity" && kind != "confirm")
        return kind.empty() ? "unknown" : kind;
    std::string command = "unknown";
    std::size_t latest = 0;
    for (const auto &heading : commands) {
        const auto at = shown.rfind(heading[0]);
        if (at != std::string::npos && at >= latest) {
            latest = at;
            command = heading[1];
        }
    }
    return command + " " + kind;
}

// One way for the input to end in a game: the script's lines before the
// answer to one prompt, then some of that answer or a little more.
struct Cut {
    const Script *script;
    std::size_t line;  // the line answering the prompt the game stands at
    std::string input; // everything typed
    std::string prompt;
    std::string how;
};

std::vector<std::string> lines(const std::string &typed) {
    std::vector<std::string> all;
    std::istringstream in(typed);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// Every place the input can end at each prompt of a script: with nothing
// typed, halfway through the answer, after the whole answer but before its
// line end, after the answer and a blank, and between its CR and LF.
std::vector<Cut> everyCut(const Script &script) {
    std::vector<Cut> all;
    const std::vector<std::string> answers = lines(script.game.typed);
    std::string before;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const std::string &answer = answers[k];
        const std::string prompt =
            promptKind(script.game.transcript.substr(0, script.game.answered[k]));
        all.push_back({&script, k, before, prompt, "nothing typed"});
        if (answer.size() >= 2)
            all.push_back({&script, k, before + answer.substr(0, answer.size() / 2), prompt,
                           "half the answer"});
        if (!answer.empty())
            all.push_back({&script, k, before + answer, prompt, "the answer, no line end"});
        all.push_back({&script, k, before + answer + " ", prompt, "the answer and a blank"});
        all.push_back({&script, k, before + answer + "\r", prompt, "the answer and CR"});
        before += answer + "\n";
    }
    return all;
}

// Ends the input at a place and checks the game: it stood at the prompt the
// cut was made for, ended with exit status 0, said once that the input had
// ended and asked nothing after that; or it was at the last key, which ends
// the game the same with or without a key.
void checkCut(const Cut &cut, const GameRun &r) {
    const std::string where = cut.prompt + ", " + cut.how + " (line " +
                              std::to_string(cut.line + 1) + ", byte " +
                              std::to_string(cut.input.size()) + ")";
    const BotGame &game = cut.script->game;
    ASSERT_FALSE(r.hung) << hangMessage(r) << ": " << where;
    ASSERT_EQ(r.exitStatus, 0) << where;
    const std::size_t shown = game.answered[cut.line];
    ASSERT_EQ(r.output.compare(0, shown, game.transcript, 0, shown), 0)
        << where << ": not at that prompt";
    ASSERT_TRUE(endsWith(r.output, ended) || endsWith(r.output, pause))
        << where << "\n"
        << r.output.substr(r.output.size() - std::min<std::size_t>(r.output.size(), 300));
    EXPECT_EQ(r.output.find(ended), r.output.rfind(ended)) << where;
    // With nothing typed the game goes no further than to cancel the order
    // it was asking about; at the last key it only ends the line.
    if (cut.how == "nothing typed") {
        const std::string after = r.output.substr(shown);
        const std::size_t firstLine = after.find('\n') + 1;
        const bool atOnce = endsWith(after, ended) && after.find('>') == std::string::npos &&
                            (after == ended || firstLine == after.size() - ended.size());
        if (cut.prompt == "lastKey")
            EXPECT_EQ(after, "\n") << where;
        else
            EXPECT_TRUE(atOnce) << where << ": went on with\n" << after;
    }
}

std::vector<GameRun> runAll(const std::vector<Cut> &cuts) {
    std::vector<GameRun> runs;
    // Two games at a time, one on each core.
    for (std::size_t i = 0; i < cuts.size(); i += 2) {
        std::vector<std::future<GameRun>> pair;
        for (std::size_t j = i; j < std::min(i + 2, cuts.size()); ++j)
            pair.push_back(std::async(std::launch::async, [&cut = cuts[j]] {
                return runGame(cut.input, cut.script->clock);
            }));
        for (auto &run : pair)
            runs.push_back(run.get());
    }
    return runs;
}

// A cut at any byte of a script.
Cut cutAt(const Script &script, std::size_t at) {
    const std::string &typed = script.game.typed;
    const std::size_t line = static_cast<std::size_t>(
        std::count(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    return {&script, line, typed.substr(0, at),
            promptKind(script.game.transcript.substr(0, script.game.answered[line])),
            "drawn byte " + std::to_string(at)};
}

TEST(EndOfInput, ALongGameCutAnywhereEndsAtOnceWithNoPromptAfter) {
    const std::vector<Script> scripts = longScripts();
    ASSERT_FALSE(scripts[0].game.hung || scripts[1].game.hung);
    // Of all the places in both games, one for each prompt and way of
    // cutting, and then bytes of either script, all drawn with a fixed seed
    // so that every run checks the same places.
    std::mt19937 draw(20261216);
    std::map<std::pair<std::string, std::string>, std::vector<Cut>> places;
    for (const Script &script : scripts)
        for (const Cut &cut : everyCut(script))
            places[{cut.prompt, cut.how}].push_back(cut);
    std::vector<Cut> chosen;
    std::set<std::string> prompts;
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto &[pair, cuts] : places) {
        chosen.push_back(cuts[draw() % cuts.size()]);
        prompts.insert(pair.first);
        pairs.insert(pair);
    }
    for (int i = 0; i < 40; ++i) {
        const Script &script = scripts[draw() % 2];
        chosen.push_back(cutAt(script, draw() % script.game.typed.size()));
    }

    const std::vector<GameRun> runs = runAll(chosen);
    for (std::size_t i = 0; i < chosen.size(); ++i)
        checkCut(chosen[i], runs[i]);

    // Every prompt of the game is cut at, in every way that its answers
    // allow, so that no change to the games played can quietly leave one out.
    const std::set<std::string> everyPrompt = {
        "mode",
        "begin",
        "menu",
        "command",
        "build quantity",
        "build confirm",
        "clear quantity",
        "clear confirm",
        "experiment confirm",
        "hunt quantity",
        "hunt confirm",
        "mine quantity",
        "mine confirm",
        "plant quantity",
        "plant confirm",
        "survey quantity",
        "survey confirm",
        "bargain",
        "trade quantity",
        "trade confirm",
        "villageName, goal mode",
        "villageName, score mode",
        "lastKey",
    };
    EXPECT_EQ(prompts, everyPrompt);
    // Answers of two characters or more, which can be cut in the middle.
    const std::set<std::string> longAnswers = {"build quantity", "plant quantity",
                                               "survey quantity", "villageName, goal mode",
                                               "villageName, score mode"};
    // Enter alone answers these: the whole answer is nothing typed.
    const std::set<std::string> enterOnly = {"begin", "menu", "lastKey"};
    std::set<std::pair<std::string, std::string>> everyPair;
    for (const std::string &prompt : everyPrompt) {
        for (const char *how : {"nothing typed", "the answer and a blank", "the answer and CR"})
            everyPair.insert({prompt, how});
        if (enterOnly.count(prompt) == 0)
            everyPair.insert({prompt, "the answer, no line end"});
        if (longAnswers.count(prompt) != 0)
            everyPair.insert({prompt, "half the answer"});
    }
    EXPECT_EQ(pairs, everyPair);
}

// How readNumber takes each of these words is in its own table; here each
// goes to the real game once, at one numeric prompt, the prompts taken in
// turn so that every one of them meets a few, and the game must go on.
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
    // The mode, then the first quantity of build, clear, hunt, mine, plant
    // and survey.
    const std::string prompts[] = {"", "b ", "c ", "h ", "m ", "p ", "s "};
    const std::size_t promptCount = std::size(prompts);
    const std::string rest = "\nv z\n" + std::string("\nh 3 y z\n") + "\nz\n";
    std::size_t next = 0;
    for (const std::string &token : tokens) {
        const std::string &at = prompts[next++ % promptCount];
        const std::string input = at.empty() ? token + "\n2\n\n" + rest : start + at + token + rest;
        const GameRun run = runGame(input);
        const std::string what = "'" + at + token.substr(0, 12) + "'";
        ASSERT_FALSE(run.hung) << hangMessage(run) << ": " << what;
        ASSERT_EQ(run.exitStatus, 0) << what;
        EXPECT_TRUE(endsWith(run.output, ended)) << what;
        EXPECT_NE(run.output.find(">>TURN 3 : AUTUMN, YEAR 1"), std::string::npos) << what;
        expectNoNegativeCounts(run.output, what);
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
        ASSERT_FALSE(run.hung) << hangMessage(run);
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
            EXPECT_FALSE(run.hung) << hangMessage(run) << ": " << what;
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
