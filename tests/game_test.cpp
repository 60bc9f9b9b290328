// Whole games: the real binary, fed through its standard input, with the
// clock fixed so that every random draw repeats.
#include "bot.h"
#include "game.h"
#include "game_runner.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <regex>

namespace {

// Typed answers are not part of the game's output, so the text after a prompt follows it directly.
// Both modes print the same up to this point; each test adds its own STATUS or GOAL block.
const std::string beforeFirstTurn =
    ">>TARNHOLD\n"
    "> Final Release Version 1\n"
    "\n"
    "Welcome to TARNHOLD!\n"
    "\n"
    "Please choose your play mode.\n"
    "\n"
    "1. GOAL-BASED MODE: Complete three levels of goals to win the game.\n"
    "2. SCORE MODE: Make the best city you can in 100 turns, or 25 game-years.\n"
    "\n"
    "Enter the number of the mode you'd like to play: \n"
    "GAME OVERVIEW\n"
    "\n"
    "You find yourself in charge of a small settlement of 10 people.\n"
    "Each turn, you will have a number of workers at your command.\n"
    "You also have many resources: food, wood, ore, and crystal.\n"
    "Use your workers and resources wisely to accomplish your goal.\n"
    "\n"
    "COMMANDS\n"
    "\n"
    "Build houses to allow the population to increase.\n"
    "Plant crops in the spring for harvest in autumn to feed your people.\n"
    "Hunting also provides food, but game is scarce in the winter.\n"
    "Mine to get crystal for trading and ore to increase your tool level.\n"
    "Trade crystal with a nearby village to get resources.\n"
    "Experiment to increase your tool level and increase your workers' efficiency.\n"
    "Clear your land for building and planting or Survey to gain more territory.\n"
    "\n"
    "BASIC STRATEGY\n"
    "\n"
    "Pay attention to the NEWS display, which displays important reports each turn.\n"
    "The season changes every turn, which affects crops and hunting.\n"
    "Use extra workers to mine or hunt at the end of each turn.\n"
    "Plant crops in the spring to ensure you have food through the winter.\n"
    "\n"
    "Press enter to begin the game.\n"
    ">>TURN 1 : SPRING, YEAR 1\n"
    "\n"
    ">NEWS OF NEW SETTLEMENT\n"
    "\n"
    "A new year has begun.\n"
    "The season is spring. It is the time to plant crops.\n";

// The land figures add up, 3 + 10 + 12 + 0 = 25, and all 6 workers are still free, as the turn
// ends at the first command. The text stops at the heading of turn 2 because nothing after it is
// compared.
const std::string overviewAndMenu =
    "\n"
    ">RESOURCE OVERVIEW\n"
    "\n"
    "LAND    : Total   25  Houses    3  Clear    10  Forest     12  Crops         0\n"
    "PEOPLE  : Total   10  Maximum  18  Farming   0  Surveying   0  Available     6\n"
    "SUPPLIES: Food   100  Wood     50  Ore       0  Crystal     0  Tool Level    1\n"
    "\n"
    "Press enter for command menu.\n"
    ">COMMAND MENU\n"
    "\n"
    "B: BUILD houses for your people to live in.\n"
    "C: CLEAR more land to get wood and allow more houses and crops.\n"
    "E: EXPERIMENT to raise tool level, increasing efficiency.\n"
    "H: HUNT in forested areas to gather food for your people.\n"
    "M: MINE for ore to build better tools and crystal to trade.\n"
    "P: PLANT and raise crops to get food to feed your people.\n"
    "S: SURVEY nearby land to increase your territory.\n"
    "T: TRADE crystal with another village for more resources.\n"
    "V: VIEW your current resources.\n"
    "Z: END TURN\n"
    "\n"
    ">ENTER COMMAND\n"
    "\n"
    "There are 6 workers available.\n"
    "Please enter a command (Z to end turn, V to view resources): \n"
    "\n"
    ">>TURN 2 : SUMMER, YEAR 1\n";

// A goal's own text, as the ladder describes it: the first goal a clock
// draws, or the goal of a kind and level.
std::string goalText(int goalNum, int goalLevel) {
    // With a goal not yet reached, setGoal describes one instead of moving on a level. Both
    // numbers are this function's own copies, so a kind drawn for 0, 0 does not reach the caller.
    bool goal = false;
    std::string description, name;
    setGoal(goalNum, goalLevel, description, goal, name);
    return description;
}

std::string firstGoalText(long clockSeconds) {
    // The game seeds rand() with its clock, so the same seed makes the first draw here the one the
    // game made. Another rand() call in between would shift it.
    std::srand(static_cast<unsigned>(clockSeconds));
    return goalText(0, 0);
}

std::string repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(FirstTurn, ScoreModeWordForWord) {
    // The four lines choose score mode, begin the game, open the menu and end the turn. The input
    // then runs out in turn 2, which still counts as a normal end with status 0.
    const GameRun run = runGame("2\n\n\nz\n");
    // The score of 68 is 10 for people, 28 for land and houses (25 + 3), 20 for food and wood (100
    // / 10 + 50 / 5) and 10 for tool level 1.
    const std::string expected =
        beforeFirstTurn + "\n>STATUS\n\nTurns Remaining: 99\nScore: 68\n" + overviewAndMenu;
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(FirstTurn, GoalModeWordForWord) {
    const GameRun run = runGame("1\n\n\nz\n");
    // The goal's text brings its own leading blank, as in " to acquire", so none stands after "is"
    // here.
    const std::string expected = beforeFirstTurn + "\n>GOAL\n\nLevel 1: Your goal is" +
                                 firstGoalText(defaultClock) + ".\n" + overviewAndMenu;
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(SetUp, ARefusedModeIsAskedForAgainAndItsWordsAreDropped) {
    // The words 0, 3, -1 and abc are refused one by one, and each brings the "Please enter" prompt
    // once, which makes four; 2 is then taken from the same line.
    const GameRun run = runGame("0\n3 -1 abc 2\n\n\nz\n");
    EXPECT_EQ(count(run.output, "Please enter the number of the mode you'd like to play: "), 4);
    EXPECT_NE(run.output.find(">STATUS"), std::string::npos);
    EXPECT_EQ(count(run.output, ">ENTER COMMAND"), 1);
}

TEST(ScoreMode, HundredTurnsEndWithAReportThatAddsUp) {
    // The empty line opens the menu. Then h, 1 and y answer command, quantity and confirmation
    // from one line, since a blank separates answers as well as a line end does.
    const std::string turn = "\n" + repeat("h 1 y ", 12) + "z\n";
    const GameRun run = runGame("2\n\n" + repeat(turn, 100));
    ASSERT_EQ(run.exitStatus, 0);
    const std::string &out = run.output;
    EXPECT_NE(out.find(">>TURN 5 : SPRING, YEAR 2\n\n>NEWS OF NEW SETTLEMENT\n\nA new year has "
                       "begun.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Turns Remaining: 1\n"), std::string::npos);
    EXPECT_NE(out.find(">>TURN 100 : WINTER, YEAR 25\n"), std::string::npos);
    EXPECT_EQ(count(out, "FINAL TURN!\n"), 1);
    EXPECT_EQ(out.find(">>TURN 101"), std::string::npos);
    // The pattern begins with the end of a command prompt, so the report has to follow the final z
    // with nothing in between. Minus signs are allowed because food below zero scores negative
    // points.
    const std::regex report("resources\\): \nFINAL SCORE REPORT\n\n"
                            "After 25 years of prosperous rule, you decide to retire.\n"
                            "You review your last report on the status of your city: \n\n"
                            "Population:     (-?\\d+)\n"
                            "Land Score:     (-?\\d+)\n"
                            "Resource Score: (-?\\d+)\n"
                            "Tools Bonus:    (-?\\d+)\n"
                            "FINAL SCORE:    (-?\\d+)\n\n"
                            "A prosperous city indeed. Rest well, mighty ruler!\n\n"
                            "Press any key to continue . . .\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, report)) << out.substr(out.size() - 800);
    EXPECT_EQ(std::stol(m[1]) + std::stol(m[2]) + std::stol(m[3]) + std::stol(m[4]),
              std::stol(m[5]));
    // The script never experiments, so the tool level is still 1, worth 10 points.
    EXPECT_EQ(std::stol(m[4]), 10);
}

TEST(ScoreMode, AHundredPeopleMakeAVillageThatIsNamedAsTyped) {
    const BotGame game = playBot(2, defaultClock, 100, "Your village is now a town!");
    const std::string &out = game.transcript;
    const auto village = out.find("Your settlement is now a village!\nPlease name your village: ");
    ASSERT_NE(village, std::string::npos) << out.substr(out.size() - 3000);
    // The header of that turn already shows the village, with no name yet.
    const auto header = out.rfind(">NEWS OF ", village);
    // These 19 characters hold two blanks in a row, with the empty name between them.
    EXPECT_EQ(out.compare(header, 19, ">NEWS OF  VILLAGE\n\n"), 0);
    // Searching from the naming onwards makes sure that the name stands in a later header; score
    // mode keeps its small letters.
    EXPECT_NE(out.find(">NEWS OF riverbend VILLAGE\n", village), std::string::npos);
    EXPECT_EQ(count(out, "Your settlement is now a village!"), 1);
}

TEST(GoalMode, AReachedGoalFoundsAVillageNamedInCapitals) {
    const long clock = clockForFirstGoal(toolGoal);
    const BotGame game = playBot(1, clock, 60, "Level 2: Your goal is");
    const std::string &out = game.transcript;
    EXPECT_NE(out.find("Level 1: Your goal is" + goalText(toolGoal, 1) + ".\n"), std::string::npos);
    const auto reached = out.find("\n>GOAL\n\nYou've reached the goal! Congratulations! Try the "
                                  "next level.\nYour settlement is now a village!\nPlease name "
                                  "your village: ");
    ASSERT_NE(reached, std::string::npos) << out.substr(out.size() - 3000);
    // The turn in which the goal is reached still shows the old size.
    EXPECT_EQ(out.compare(out.rfind(">NEWS OF ", reached), 23, ">NEWS OF NEW SETTLEMENT"), 0);

    // Replaying what the bot typed plays the same game on into the next turn.
    const GameRun replay = runGame(game.typed + "\nz\n", clock);
    EXPECT_NE(replay.output.find(">NEWS OF RIVERBEND VILLAGE\n"), std::string::npos);
}

// The runner's own limits: a game still running when the wait's time is up
// is reported as hung and killed, not waited for without end.
TEST(Runner, AWaitThatOutlastsItsLimitReportsAHang) {
    LiveGame game;
    ASSERT_FALSE(game.untilPrompt().empty());
    game.send("2\n");
    // However soon the game ends once its input is closed, a limit of
    // nothing has passed before that.
    EXPECT_EQ(game.wait(0), -1);
    EXPECT_TRUE(game.hung());
    // The opposite case: with its input closed before anything was typed, the game ends by itself
    // with status 0 and the flag stays false.
    LiveGame ended;
    EXPECT_EQ(ended.wait(), 0);
    EXPECT_FALSE(ended.hung());
}

TEST(GameOver, ThePeopleAreGoneWhenTheFoodIsGone) {
    // Nobody hunts or plants, so the 100 food at the start runs out. The 40 turns are only an
    // upper bound: the people must be gone within them.
    const GameRun run = runGame("1\n\n" + repeat("\nz\n", 40));
    ASSERT_EQ(run.exitStatus, 0);
    const std::regex end("Please enter a command \\(Z to end turn, V to view resources\\): \n\n"
                         ">>TURN (\\d+)\n\n>NEWS\n\n"
                         "Your population has fallen to zero. Game over.\n\n"
                         "Press any key to continue . . .\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, end))
        << run.output.substr(run.output.size() - 500);
    // The last heading has a turn number but no season. If it says TURN 9, then "TURN 8 : " must
    // be in the output as the last turn played, and "TURN 9 : " must not.
    const int next = std::stoi(m[1]);
    EXPECT_NE(run.output.find(">>TURN " + std::to_string(next - 1) + " : "), std::string::npos);
    EXPECT_EQ(run.output.find(">>TURN " + std::to_string(next) + " : "), std::string::npos);
    EXPECT_EQ(run.output.find("FINAL SCORE REPORT"), std::string::npos);
}

TEST(EndOfInput, EndsTheGameAtOnceAtEveryKindOfPrompt) {
    const std::string ended = "\nThe input has ended.\n";
    const std::string &commandPrompt = prompt("command");
    // A mode with no line end after it, abc or 2, ends the game at the first mode prompt, while a
    // command or quantity cut off the same way still counts: b 1 gets as far as Y or N, where the
    // end of input cancels the order, and v still shows the overview. After a final z no heading
    // of turn 2 follows.
    const struct {
        const char *typed;
        std::string ending;
    } cases[] = {
        {"", "Enter the number of the mode you'd like to play: " + ended},
        {"7\n", "Please enter the number of the mode you'd like to play: " + ended},
        {"abc", "Enter the number of the mode you'd like to play: " + ended},
        {"2", "Enter the number of the mode you'd like to play: " + ended},
        {"2\n", "Press enter to begin the game." + ended},
        {"2\n\n", "Press enter for command menu." + ended},
        {"2\n\n\n", commandPrompt + ended},
        {"2\n\n\nb", "How many houses do you want to build? " + ended},
        {"2\n\n\nb 1", "Y or N? The building order has been canceled.\n" + ended},
        {"2\n\n\nh 1 ", "Y or N? The hunt was canceled.\n" + ended},
        {"2\n\n\nv", "Tool Level    1\n\n>ENTER COMMAND\n\nThere are 6 workers available.\n" +
                         commandPrompt + ended},
        {"2\n\n\nz", commandPrompt + "\n" + ended},
    };
    for (const auto &c : cases) {
        const GameRun run = runGame(c.typed);
        ASSERT_FALSE(run.hung) << hangMessage(run) << ": " << c.typed;
        EXPECT_EQ(run.exitStatus, 0) << c.typed;
        // Without this check a shorter output would make the unsigned subtraction below wrap
        // around, and substr would throw.
        ASSERT_GE(run.output.size(), c.ending.size()) << c.typed;
        EXPECT_EQ(run.output.substr(run.output.size() - c.ending.size()), c.ending) << c.typed;
    }
}

TEST(EndOfInput, AtTheVillageNameTheGameEnds) {
    const BotGame game = playBot(2, defaultClock, 100, prompt("villageName"));
    ASSERT_EQ(game.exitStatus, 0);
    EXPECT_TRUE(endsWith(game.transcript, prompt("villageName") + "\nThe input has ended.\n"))
        << game.transcript.substr(game.transcript.size() - 200);
}

TEST(Input, AScriptWithWindowsLineEndsPlaysTheSameGame) {
    const std::string turn = "\n" + repeat("h 1 y\nm 1 y\n", 4) + "b 1 y\nc 1 y\nz\n";
    const std::string unix = "2\n\n" + repeat(turn, 12);
    std::string windows;
    // Only the line ends differ between the two scripts. A CR taken for an answer of its own would
    // shift the later answers and show up in the comparison.
    for (char c : unix)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const GameRun a = runGame(unix);
    const GameRun b = runGame(windows);
    EXPECT_EQ(a.output, b.output);
    // Two games that stopped early in the same way would also be equal, so the script must be seen
    // to reach turn 12.
    EXPECT_NE(a.output.find(">>TURN 12 "), std::string::npos);
}

// At a terminal an arrow key sends ESC [ or ESC O and a final letter: the
// whole sequence reads as one blank, so that it never opens a command.
TEST(Input, AnEscapeSequenceReadsAsOneBlank) {
    // asIf writes each sequence as a single blank. In the first case a B read as a letter would
    // open BUILD; in the sixth the 12 belongs to the sequence, but the line end that breaks it off
    // is kept.
    const struct {
        const char *typed;
        const char *asIf;
    } cases[] = {
        {"2\n\n\n\x1b[Bv\n", "2\n\n\n v\n"},              // Down, then v
        {"2\n\n\nb\x1b[A1 y\nv\n", "2\n\n\nb 1 y\nv\n"},  // b, Up, 1 y
        {"2\n\n\n\x1bOCv\n", "2\n\n\n v\n"},              // an arrow in application mode
        {"2\n\n\nh 1\x1b[1;5D2 y\n", "2\n\n\nh 1 2 y\n"}, // Ctrl-Left splits a number
        {"2\n\n\n\x1b\x1bv\n", "2\n\n\n  v\n"},           // ESC alone, twice
        {"2\n\n\n\x1b[12\nv\n", "2\n\n\n \nv\n"},         // a line end ends a sequence
        {"2\n\n\nv\x1b[", "2\n\n\nv "},                   // the input ends inside one
    };
    for (const auto &c : cases) {
        const GameRun run = runGame(c.typed);
        EXPECT_EQ(run.exitStatus, 0) << c.asIf;
        EXPECT_EQ(run.output, runGame(c.asIf).output) << c.asIf;
    }
    // Equal outputs alone would not show that the right command ran. The heading looked for has no
    // > before it, unlike the overview at the start of a turn, so it shows that v was obeyed.
    const std::string down = runGame(cases[0].typed).output;
    EXPECT_NE(down.find("\nRESOURCE OVERVIEW\n"), std::string::npos);
    EXPECT_EQ(down.find("\nBUILD\n"), std::string::npos);
    const std::string up = runGame(cases[1].typed).output;
    EXPECT_NE(up.find("build 1 house(s)? Y or N? Building complete."), std::string::npos);
    EXPECT_NE(up.find("Houses    4"), std::string::npos);
}

TEST(Input, ArrowKeysBetweenTheAnswersChangeNothing) {
    std::ifstream file(SOURCE_DIR "/fuzz/corpus/score_game.txt", std::ios::binary);
    const std::string plain((std::istreambuf_iterator<char>(file)), {});
    const char *const keys[] = {"\x1b[A", "\x1b[B",    "\x1b[C", "\x1b[D",
                                "\x1bOA", "\x1b[1;5C", "\x1b"};
    std::mt19937 draw(12);
    std::string withArrows;
    int arrows = 0;
    for (const char c : plain) {
        // Keys go only before a line end or after a blank, never inside a word, where the blank
        // they read as would split an answer, 12 into 1 and 2. A number is drawn only at these
        // characters.
        const bool before = c == '\n' && draw() % 2 == 0;
        if (before)
            withArrows += keys[draw() % 7];
        withArrows += c;
        const bool after = c == ' ' && draw() % 2 == 0;
        if (after)
            withArrows += keys[draw() % 7];
        arrows += before + after;
    }
    // A corpus file that could not be opened would leave both scripts empty and their games equal;
    // the count of inserted keys catches that.
    ASSERT_GT(arrows, 500);
    const GameRun a = runGame(plain);
    const GameRun b = runGame(withArrows);
    EXPECT_EQ(b.exitStatus, 0);
    EXPECT_NE(a.output.find("FINAL SCORE REPORT"), std::string::npos);
    EXPECT_EQ(a.output, b.output);
}

} // namespace
