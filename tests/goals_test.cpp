#include "console.h"
#include "draws.h"
#include "game.h"

#include <gtest/gtest.h>

namespace {

struct Holdings {
    int people = 10, land = 25, tools = 1, crystal = 0, crops = 0;
};

bool met(int goalNum, int goalLevel, const Holdings &h) {
    bool goal = false;
    goalCheck(goalNum, goalLevel, goal, h.people, h.land, h.tools, h.crystal, h.crops);
    return goal;
}

TEST(GoalCheck, EachGoalIsMetAtTheAmountItNames) {
    struct {
        int goalNum, goalLevel;
        int Holdings::*value;
        int amount;
    } const cases[] = {
        {1, 1, &Holdings::people, 100}, {1, 2, &Holdings::people, 200},
        {1, 3, &Holdings::people, 400}, {2, 1, &Holdings::land, 75},
        {2, 2, &Holdings::land, 150},   {2, 3, &Holdings::land, 300},
        {3, 1, &Holdings::tools, 3},    {3, 2, &Holdings::tools, 6},
        {3, 3, &Holdings::tools, 10},   {4, 1, &Holdings::crystal, 5},
        {4, 2, &Holdings::crystal, 10}, {4, 3, &Holdings::crystal, 20},
        {5, 1, &Holdings::crops, 25},   {5, 2, &Holdings::crops, 50},
        {5, 3, &Holdings::crops, 100},
    };
    for (const auto &c : cases) {
        Holdings h;
        h.*c.value = c.amount - 1;
        EXPECT_FALSE(met(c.goalNum, c.goalLevel, h)) << c.goalNum << "/" << c.goalLevel;
        h.*c.value = c.amount;
        EXPECT_TRUE(met(c.goalNum, c.goalLevel, h)) << c.goalNum << "/" << c.goalLevel;
    }
}

TEST(GoalCheck, FreePlayIsNeverMetAndAMetGoalStaysMet) {
    Holdings plenty{1000, 1000, 10, 1000, 1000};
    EXPECT_FALSE(met(6, 4, plenty));
    bool goal = true;
    goalCheck(1, 1, goal, 0, 0, 0, 0, 0);
    EXPECT_TRUE(goal);
}

TEST(SetGoal, DrawsTheFirstGoalSilently) {
    std::srand(5);
    const int kind = std::rand() % 5 + 1;
    const char *const texts[] = {" to raise the population to 100", " to acquire 75 total land",
                                 " to raise the tool level to 3", " to acquire 5 crystal",
                                 " to plant 25 land areas of crops simultaneously"};
    std::srand(5);
    int goalNum = 0, goalLevel = 0;
    bool goal = false;
    std::string description, name;
    Console console;
    setGoal(goalNum, goalLevel, description, goal, name);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(goalNum, kind);
    EXPECT_EQ(goalLevel, 1);
    EXPECT_EQ(description, texts[kind - 1]);
}

TEST(SetGoal, TheFirstReachedGoalFoundsAVillageNamedInCapitals) {
    int goalNum = 1, goalLevel = 1;
    bool goal = true;
    std::string description, name;
    // The next goal drawn is of the fourth kind, crystal in store.
    seedWhere([] { return std::rand() % 5 + 1 == 4; });
    Console console("\n riverBend-2 hills\nz");
    setGoal(goalNum, goalLevel, description, goal, name);
    EXPECT_EQ(console.output(), "You've reached the goal! Congratulations! Try the next level.\n"
                                "Your settlement is now a village!\n"
                                "Please name your village: ");
    EXPECT_EQ(name, "RIVERBEND-2");
    EXPECT_EQ(console.unread(), "hills\nz");
    EXPECT_EQ(goalLevel, 2);
    EXPECT_FALSE(goal);
    EXPECT_EQ(goalNum, 4);
    EXPECT_EQ(description, " to acquire 10 crystal");
}

TEST(SetGoal, TheSecondMakesATownAndTheThirdACityInFreePlay) {
    int goalNum = 2, goalLevel = 2;
    bool goal = true;
    std::string description, name = "RIVERBEND";
    {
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
    EXPECT_EQ(goalNum, 6);
    EXPECT_EQ(goalLevel, 4);
    EXPECT_EQ(description, " to create the best city possible");
    EXPECT_EQ(name, "RIVERBEND");
    {
        Console console;
        setGoal(goalNum, goalLevel, description, goal, name);
        EXPECT_EQ(console.output(), "");
    }
    EXPECT_EQ(goalLevel, 4);
}

TEST(SetGoal, DescribesEveryLevelOfEveryKind) {
    const char *const level3[] = {" to raise the population to 400", " to acquire 300 total land",
                                  " to raise the tool level to 10", " to acquire 20 crystal",
                                  " to plant 100 land areas of crops simultaneously"};
    for (int kind = 1; kind <= 5; ++kind) {
        int goalNum = kind, goalLevel = 3;
        bool goal = false;
        std::string description, name;
        setGoal(goalNum, goalLevel, description, goal, name);
        EXPECT_EQ(description, level3[kind - 1]);
    }
    int goalNum = 4, goalLevel = 2;
    bool goal = false;
    std::string description, name;
    setGoal(goalNum, goalLevel, description, goal, name);
    EXPECT_EQ(description, " to acquire 10 crystal");
}

TEST(Size, ASettlementOfMoreThan99IsAVillage199ATown399ACity) {
    const int cases[][2] = {{-5, 0},  {0, 0},   {99, 0},  {100, 1},    {199, 1},
                            {200, 2}, {399, 2}, {400, 3}, {INT_MAX, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(sizeByPeople(c[0]), c[1]) << c[0];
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

TEST(Score, TheReportLinesAddUpToTheScore) {
    EXPECT_EQ(landScore(25, 3), 28);
    EXPECT_EQ(resourceScore(100, 50, 0, 0), 20);
    EXPECT_EQ(toolsBonus(1), 10);
    EXPECT_EQ(10 + landScore(25, 3) + resourceScore(100, 50, 0, 0) + toolsBonus(1),
              scoreOf(10, 3, 25, 100, 50, 0, 0, 1));
}

TEST(Score, HugeHoldingsDoNotWrapAround) {
    EXPECT_EQ(scoreOf(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 10), INT_MAX);
}

} // namespace
