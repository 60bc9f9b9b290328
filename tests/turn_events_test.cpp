/*
 * Checks what a turn does to a settlement outside the player's orders: crops ripening, surveyors
 * returning, a bargain delivered, people growing, eating and starving, and the hands left for
 * work. Each test calls one game function directly on local counters, then compares both the
 * changed values and the exact text taken from a Console that lives around the call. Where chance
 * matters, the random generator is first seeded so that the next draws come out as the test needs,
 * which ties those tests to the order and the divisors of the draws in the game.
 */
#include "console.h"
#include "draws.h"
#include "game.h"

#include <gtest/gtest.h>

namespace {

TEST(CropCycle, ForecastsInSummerAndHarvestsInAutumnAtTheToolsOfTheDay) {
    int counter = 2, farm = 40, food = 5, clear = 3, crops = 10;
    {
        Console console;
        // The third argument is the tools: 10 crop areas give 75 food each at tools 1 and 80 each
        // at tools 2. With the counter at 2 this call only forecasts and leaves the stock alone.
        doPlantCounter(counter, farm, 1, crops, food, clear);
        EXPECT_EQ(console.output(), "Crops will be harvested next season, providing 750 food.\n");
    }
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(food, 5);
    EXPECT_EQ(farm, 40);
    {
        // The tools improved since summer: the harvest beats the forecast.
        Console console;
        doPlantCounter(counter, farm, 2, crops, food, clear);
        EXPECT_EQ(console.output(), "Crops have been harvested, yielding 800 food.\n"
                                    "All crop lands have been returned to clear land.\n");
    }
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(food, 805);
    EXPECT_EQ(clear, 13);
    EXPECT_EQ(crops, 0);
    EXPECT_EQ(farm, 0);
    {
        Console console;
        // With the counter already at 0 the call must do nothing, or the same harvest would be
        // paid twice.
        doPlantCounter(counter, farm, 2, crops, food, clear);
        EXPECT_EQ(console.output(), "");
    }
    EXPECT_EQ(food, 805);
}

TEST(SurveyReturn, CountsDownWithThePluralWord) {
    int counter = 2, party = 4, clear = 10, forest = 12;
    Console console;
    // The line shows the counter after it is lowered, so 2 prints as 1.
    doExploreCounter(counter, party, clear, forest);
    EXPECT_EQ(console.output(), "Surveyors will return in 1 turns.\n");
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(party, 4);
    EXPECT_EQ(clear + forest, 22);
}

TEST(SurveyReturn, BringsLandDrawnFromThePartySize) {
    // A party of 10 finds a draw below 10, here 3, plus 5 areas: 8; of them a
    // draw below 8, here 2, plus 1 are forest: 3, and the other 5 clear.
    seedWhere([] { return std::rand() % 10 == 3 && std::rand() % 8 == 2; });
    int counter = 1, party = 10, clear = 10, forest = 12;
    Console console;
    doExploreCounter(counter, party, clear, forest);
    EXPECT_EQ(console.output(), "Surveyors have returned, reporting 8 areas of useful land.\n"
                                "3 areas are forested and 5 areas are already cleared.\n");
    EXPECT_EQ(forest, 15);
    EXPECT_EQ(clear, 15);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(party, 0);
}

// By the same draws a party of 2 finds 1 or 2 areas. One forest area is added before any is left
// as clear, so a single area found is forest. No draw is fixed here, so the bounds are tried over
// many seeds.
TEST(SurveyReturn, APartyOfTwoFindsOneOrTwoAreasAndNeverAllClear) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::srand(seed);
        int counter = 1, party = 2, clear = 0, forest = 0;
        Console console;
        doExploreCounter(counter, party, clear, forest);
        EXPECT_GE(forest, 1);
        EXPECT_LE(forest + clear, 2);
    }
}

TEST(TradeDelivery, BringsTheGoodsOfThePendingBargain) {
    struct {
        int bargain;
        const char *line;
        int food, wood, ore;
    } const cases[] = {
        {1, "A group has come from the next village with 750 food, fulfilling the bargain.\n", 750,
         0, 0},
        {2, "A group has come from the next village with 300 wood, fulfilling the bargain.\n", 0,
         300, 0},
        {3, "A group has come from the next village with 150 ore, fulfilling the bargain.\n", 0, 0,
         150},
    };
    for (const auto &c : cases) {
        int bargain = c.bargain, food = 0, wood = 0, ore = 0, crystals = 3;
        Console console;
        doTrade(bargain, food, wood, ore, crystals);
        EXPECT_EQ(console.output(), c.line);
        EXPECT_EQ(food, c.food);
        EXPECT_EQ(wood, c.wood);
        EXPECT_EQ(ore, c.ore);
        EXPECT_EQ(bargain, 0);
        // A delivery also sets the crystals to 0, hence the start at 3.
        EXPECT_EQ(crystals, 0);
    }
}

TEST(TradeDelivery, NoBargainDeliversNothing) {
    // An unknown bargain such as 7 is dropped to 0 like none at all, and the crystals stay, unlike
    // after a delivery.
    for (int pending : {0, 7}) {
        int bargain = pending, food = 1, wood = 2, ore = 3, crystals = 4;
        Console console;
        doTrade(bargain, food, wood, ore, crystals);
        EXPECT_EQ(console.output(), "");
        EXPECT_EQ(bargain, 0);
        EXPECT_EQ(food + wood + ore, 6);
        EXPECT_EQ(crystals, 4);
    }
}

// The state getPeople works on, with the houses of a new game.
struct Town {
    int people = 10;
    int maxPeople = 18;
    int away = 0;
    int farm = 0;
    int tools = 1;
    int food = 100;
    int houses = 3;
    int hungry = 0;

    // Plays one population turn and returns its text. The fields keep their new values, so a
    // second call goes on from the first.
    std::string update() {
        Console console;
        getPeople(people, maxPeople, away, farm, tools, food, houses, hungry);
        return console.output();
    }
};

// Fixes the growth draw, which must lie below 7 * tools, so 0 to 6 at tools 1; tools must match
// the town's. A famineDivisor of 2 to 4 also fixes the draw after it, while 0 leaves that one
// open.
void seedGrowth(int growth, int tools = 1, int famineDivisor = 0) {
    seedWhere([=] {
        if (std::rand() % (7 * tools) != growth)
            return false;
        return famineDivisor == 0 || std::rand() % 3 + 2 == famineDivisor;
    });
}

TEST(Population, GrowsAndEats) {
    Town town;
    seedGrowth(4);
    EXPECT_EQ(town.update(), "The population has increased by 4.\n");
    EXPECT_EQ(town.people, 14);
    EXPECT_EQ(town.food, 86);
    EXPECT_EQ(town.maxPeople, 18);
}

TEST(Population, FamineTakesAShareOfThePeopleAndAllTheFood) {
    Town town;
    town.food = 12;
    // Growth comes first: 10 + 4 = 14 people face 12 food, and 14 / 3 = 4 of them die. The message
    // tells the net change, here none. The hungry count stays 0 because the turn began with food.
    seedGrowth(4, 1, 3);
    EXPECT_EQ(town.update(),
              "The population has not increased.\nYou have no food to feed your people.\n");
    EXPECT_EQ(town.people, 10);
    EXPECT_EQ(town.food, 0);
    EXPECT_EQ(town.hungry, 0);
}

TEST(Population, FoodEqualToThePeopleAtHomeIsAMeal) {
    Town town;
    town.food = 14;
    seedGrowth(4);
    EXPECT_EQ(town.update(), "The population has increased by 4.\n"
                             "You have no food to feed your people.\n");
    EXPECT_EQ(town.food, 0);
}

TEST(Population, TheSurveyPartyEatsButIsNotCountedForAShortage) {
    Town town;
    town.people = 20;
    town.away = 10;
    town.food = 15;
    // Ten houses keep the limit on people well out of the way. The 10 at home are fewer than the
    // 15 food, so there is no famine, yet all 20 eat: 15 - 20 = -5.
    town.houses = 10;
    seedGrowth(0);
    EXPECT_EQ(town.update(), "The population has not increased.\nThere is a shortage of food.\n");
    EXPECT_EQ(town.food, -5);
    // A negative stock neither counts as a hungry turn nor clears the count,
    // and it is short of the people at home: a famine.
    town.hungry = 2;
    seedGrowth(0);
    town.update();
    EXPECT_EQ(town.hungry, 2);
    EXPECT_EQ(town.food, 0);
    EXPECT_LT(town.people, 20);
}

TEST(Population, ASmallSettlementLosesTwoAndNeverDropsBelowNobody) {
    Town town;
    town.people = 5;
    seedGrowth(0);
    EXPECT_EQ(town.update(), "The population has decreased by 2.\n");
    EXPECT_EQ(town.people, 3);
    // No meal is taken from the stock in this turn.
    EXPECT_EQ(town.food, 100);
    town.people = 1;
    seedGrowth(0);
    EXPECT_EQ(town.update(), "The population has decreased by 1.\n");
    EXPECT_EQ(town.people, 0);
}

TEST(Population, TheSixthHungryTurnEmptiesTheSettlement) {
    Town town;
    town.food = 0;
    town.hungry = 5;
    // The famine alone would take 12 / 2 = 6 and leave 6 people, so the empty town below comes
    // from the count reaching 6.
    seedGrowth(2, 1, 2);
    EXPECT_EQ(town.update(),
              "The population has decreased by 10.\nYou have no food to feed your people.\n");
    EXPECT_EQ(town.people, 0);
    EXPECT_EQ(town.hungry, 6);
}

TEST(Population, FoodClearsTheHungryCount) {
    Town town;
    town.hungry = 4;
    seedGrowth(0);
    town.update();
    EXPECT_EQ(town.hungry, 0);
}

TEST(Population, GrowthStopsAtTheHouses) {
    Town full;
    full.people = 18;
    seedGrowth(3);
    EXPECT_EQ(full.update(), "The population has not increased.\nThe houses are full.\n");
    EXPECT_EQ(full.people, 18);
    // The 3 newcomers eat before the houses turn them away: 18 + 3 = 21 meals.
    EXPECT_EQ(full.food, 100 - 21);

    Town almost;
    almost.people = 16;
    // 16 + 4 = 20 is cut to 18, and the message gives the 2 who stayed.
    seedGrowth(4);
    EXPECT_EQ(almost.update(), "The population has increased by 2.\n"
                               "There is a shortage of housing.\nThe houses are full.\n");
    EXPECT_EQ(almost.people, 18);
}

TEST(Population, CapacityFollowsHousesAndTools) {
    Town town;
    town.tools = 4;
    town.houses = 5;
    seedGrowth(0, 4);
    town.update();
    // Fits houses * (5 + tools): 5 * 9 = 45 here, and 3 * 6 = 18 for the new game. The old limit
    // of 18 is replaced within the turn.
    EXPECT_EQ(town.maxPeople, 45);
}

TEST(Workers, AboutSixInTenLessThoseAwayOrFarming) {
    struct {
        int people, away, farm, available;
    } const cases[] = {
        {10, 0, 0, 6}, {19, 0, 0, 10}, {25, 0, 0, 14}, {25, 3, 4, 7}, {10, 5, 4, 0}, {0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // Starts at a value no case expects, so a result left unset would show.
        int available = -1;
        getAvailablePeople(c.people, c.away, c.farm, available);
        EXPECT_EQ(available, c.available) << c.people << " " << c.away << " " << c.farm;
    }
}

} // namespace
