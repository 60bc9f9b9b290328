/*
 * Checks the goal ladder, the settlement sizes and the score by calling the game's functions
 * directly, without running the binary. A Console holds the input a call may read and catches what
 * it prints, so a test can compare the output and also what was left unread. goalCheck raises a
 * flag when a goal is met, and setGoal acts on that flag by moving on a level, so the tests set it
 * by hand to play one step of the ladder. New goals are drawn with rand(), whose state the whole
 * process shares; a test that expects a certain kind must seed it just before the call.
 */
#include "console.h"
#include "draws.h"
#include "game.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

// The defaults are what a game starts with, so that a test changes only the figure it is about.
// Braced values go in by position: people, land, tools, crystal, crops.
struct Holdings {
    int people = 10, land = 25, tools = 1, crystal = 0, crops = 0;
};

bool met(int goalNum, int goalLevel, const Holdings &h) {
    // The flag must start false, because goalCheck leaves a flag that is already true as it is.
    bool goal = false;
    goalCheck(goalNum, goalLevel, goal, h.people, h.land, h.tools, h.crystal, h.crops);
    return goal;
}

// The description of a goal as the ladder gives it, drawing nothing.
std::string describe(int goalNum, int goalLevel) {
    bool goal = false;
    std::string description, name;
    setGoal(goalNum, goalLevel, description, goal, name);
    return description;
}

// Every goal of the ladder says in its own words what it asks for, and is met
// at exactly the amount it names there, not one less; each level asks more
// than the one before.
TEST(GoalCheck, EachGoalIsMetAtTheAmountItsTextNames) {
    // The rows are indexed by goal number, counted from populationGoal, so they must stay in the
    // order of those numbers. Each row pairs a wording with the one holding that counts for it.
    struct {
        const char *wording;
        int Holdings::*value;
    } const kinds[] = {
        {" to raise the population to (\\d+)", &Holdings::people},
        {" to acquire (\\d+) total land", &Holdings::land},
        {" to raise the tool level to (\\d+)", &Holdings::tools},
        {" to acquire (\\d+) crystal", &Holdings::crystal},
        {" to plant (\\d+) land areas of crops simultaneously", &Holdings::crops},
    };
    for (int goalNum = populationGoal; goalNum <= cropsGoal; ++goalNum) {
        const auto &kind = kinds[goalNum - populationGoal];
        int before = 0;
        for (int goalLevel = 1; goalLevel <= highestGoalLevel; ++goalLevel) {
            const std::string text = describe(goalNum, goalLevel);
            const std::string what = std::to_string(goalNum) + "/" + std::to_string(goalLevel);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(text, m, std::regex(kind.wording))) << what << text;
            const int amount = std::stoi(m[1]);
            EXPECT_GT(amount, before) << what;
            before = amount;
            // The amount comes from the text itself, so wording and rule cannot drift apart: for a
            // text that names 40, a holding of 39 must fail and 40 must pass.
            Holdings h;
            h.*kind.value = amount - 1;
            EXPECT_FALSE(met(goalNum, goalLevel, h)) << what << text;
            h.*kind.value = amount;
            EXPECT_TRUE(met(goalNum, goalLevel, h)) << what << text;
        }
    }
}

TEST(GoalCheck, FreePlayIsNeverMetAndAMetGoalStaysMet) {
    Holdings plenty{1000, 1000, 10, 1000, 1000};
    EXPECT_FALSE(met(freePlay, freePlayLevel, plenty));
    bool goal = true;
    // Nothing is held at all, yet the goal counts as reached: later losses do not take it back.
    goalCheck(populationGoal, 1, goal, 0, 0, 0, 0, 0);
    EXPECT_TRUE(goal);
}

TEST(SetGoal, DrawsTheFirstGoalSilently) {
    std::srand(5);
    const int kind = std::rand() % 5 + 1;
    // Seeding again rewinds rand(), so that setGoal makes the very draw that was just read into
    // kind.
    std::srand(5);
    int goalNum = 0, goalLevel = 0;
    bool goal = false;
    std::string description, name;
    Console console;
    setGoal(goalNum, goalLevel, description, goal, name);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(goalNum, kind);
    EXPECT_EQ(goalLevel, 1);
    EXPECT_EQ(description, describe(kind, 1));
}

TEST(SetGoal, TheFirstReachedGoalFoundsAVillageNamedInCapitals) {
    int goalNum = populationGoal, goalLevel = 1;
    bool goal = true;
    std::string description, name;
    // The condition repeats setGoal's own draw, so the next goal is known to be crystal. It
    // differs from the population goal at the start, so a goal that was not drawn anew would be
    // noticed.
    seedWhere([] { return std::rand() % 5 + 1 == crystalGoal; });
    // The name is the first word: the line end and blank before it are skipped, and reading stops
    // after the blank behind it, which leaves "hills" for the next read.
    Console console("\n riverBend-2 hills\nz");
    setGoal(goalNum, goalLevel, description, goal, name);
    EXPECT_EQ(console.output(), "You've reached the goal! Congratulations! Try the next level.\n"
                                "Your settlement is now a village!\n"
                                "Please name your village: ");
    EXPECT_EQ(name, "RIVERBEND-2");
    EXPECT_EQ(console.unread(), "hills\nz");
    EXPECT_EQ(goalLevel, 2);
    EXPECT_FALSE(goal);
    EXPECT_EQ(goalNum, crystalGoal);
    EXPECT_EQ(description, describe(crystalGoal, 2));
}

TEST(SetGoal, TheSecondMakesATownAndTheThirdACityInFreePlay) {
    int goalNum = landGoal, goalLevel = 2;
    bool goal = true;
    std::string description, name = "RIVERBEND";
    {
        // No input is given, since only a new village is asked its name. Each call has a Console
        // of its own, so each output is compared alone.
        Console console;
        setGoal(goalNum, goalLevel, description, goal, name);
        EXPECT_EQ(console.output(),
                  "You've reached the goal! Congratulations! Try the next level.\n"
                  "Your village is now a town!\n");
    }
    EXPECT_EQ(goalLevel, 3);
    goal = true;
    {
        Console console;
        setGoal(goalNum, goalLevel, description, goal, name);
        EXPECT_EQ(console.output(), "Congratulations! You have reached the highest goal!\n"
                                    "Your town is now a city!\n"
                                    "You are now in free play mode.\n");
    }
    EXPECT_EQ(goalNum, freePlay);
    EXPECT_EQ(goalLevel, freePlayLevel);
    EXPECT_EQ(description, " to create the best city possible");
    EXPECT_EQ(name, "RIVERBEND");
    {
        Console console;
        setGoal(goalNum, goalLevel, description, goal, name);
        EXPECT_EQ(console.output(), "");
    }
    EXPECT_EQ(goalLevel, freePlayLevel);
}

TEST(Size, ASettlementOfMoreThan99IsAVillage199ATown399ACity) {
    const int cases[][2] = {{-5, newSettlement}, {0, newSettlement}, {99, newSettlement},
                            {100, village},      {199, village},     {200, town},
                            {399, town},         {400, city},        {INT_MAX, city}};
    for (const auto &c : cases)
        EXPECT_EQ(sizeByPeople(c[0]), c[1]) << c[0];
}

TEST(Size, EachGoalLevelReachedGrowsTheSettlementAndFreePlayIsACity) {
    // The level is that of the goal now being pursued, so level 2 means one goal reached, a
    // village.
    const int cases[][2] = {{1, newSettlement}, {2, village}, {3, town}, {freePlayLevel, city}};
    for (const auto &c : cases)
        EXPECT_EQ(sizeByGoalLevel(c[0]), c[1]) << c[0];
}

// The news of growing is the same in both modes; a new village is named, as
// typed in score mode and in capitals in goal-based mode, each asked once.
TEST(SettlementGrows, TellsTheNewSizeAndNamesAVillageAsEachModeKeepsIt) {
    const std::string named = "Your settlement is now a village!\nPlease name your village: ";
    const struct {
        int mode, size;
        std::string output, name;
    } cases[] = {
        {scoreMode, village, named, "riverBend-2"},
        {goalBasedMode, village, named, "RIVERBEND-2"},
        {scoreMode, town, "Your village is now a town!\n", "old"},
        {goalBasedMode, town, "Your village is now a town!\n", "old"},
        {scoreMode, city, "Your town is now a city!\n", "old"},
        {goalBasedMode, city, "Your town is now a city!\n", "old"},
    };
    for (const auto &c : cases) {
        std::string name = "old";
        Console console("\n riverBend-2 hills\nz");
        settlementGrows(c.mode, c.size, name);
        const std::string what =
            "mode " + std::to_string(c.mode) + ", size " + std::to_string(c.size);
        EXPECT_EQ(console.output(), c.output) << what;
        EXPECT_EQ(name, c.name) << what;
        // Only the village takes a word from the input. For a town or a city all of it must still
        // be there, and the old name is kept.
        EXPECT_EQ(console.unread(), c.size == village ? "hills\nz" : "\n riverBend-2 hills\nz")
            << what;
    }
}

int scoreOf(int people, int houses, int land, int food, int wood, int ore, int crystal, int tools) {
    int score = -1;
    calcScore(people, houses, land, food, wood, ore, crystal, tools, score);
    return score;
}

TEST(Score, AddsEightTermsEachTruncatedOnItsOwn) {
    EXPECT_EQ(scoreOf(10, 3, 25, 100, 50, 0, 0, 1), 68);
    EXPECT_EQ(scoreOf(0, 0, 0, 19, 4, 9, 0, 0), 2);
    EXPECT_EQ(scoreOf(0, 0, 0, 0, 0, 0, 3, 2), 26);
    EXPECT_EQ(scoreOf(0, 0, 0, -15, 0, 0, 0, 0), -1);
    // A house on cleared land adds one point, less the wood it took.
    EXPECT_EQ(scoreOf(10, 4, 25, 100, 0, 0, 0, 1), 68 + 1 - 10);
}

// The final report shows these three lines beside the population; the whole
// score-mode game checks that they add up to the final score.
TEST(Score, EachReportLineTruncatesItsOwnTerms) {
    EXPECT_EQ(landScore(25, 3), 28);
    EXPECT_EQ(landScore(INT_MAX, INT_MAX), 2LL * INT_MAX);
    const struct {
        int food, wood, ore, crystal;
        long long points;
    } resources[] = {
        {100, 50, 0, 0, 20}, {19, 4, 9, 0, 2}, {0, 0, 0, 3, 6},
        {-15, 0, 0, 0, -1},  {9, 4, 4, 0, 0},  {INT_MAX, 0, 0, INT_MAX, 214748364 + 2LL * INT_MAX},
    };
    for (const auto &r : resources)
        EXPECT_EQ(resourceScore(r.food, r.wood, r.ore, r.crystal), r.points)
            << r.food << " " << r.wood << " " << r.ore << " " << r.crystal;
    EXPECT_EQ(toolsBonus(1), 10);
    EXPECT_EQ(toolsBonus(10), 100);
}

TEST(Score, HugeHoldingsDoNotWrapAround) {
    // People, houses and land alone come to three times INT_MAX, so the total has to be held at
    // INT_MAX to fit the int it is returned in.
    EXPECT_EQ(scoreOf(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 10), INT_MAX);
}

} // namespace
