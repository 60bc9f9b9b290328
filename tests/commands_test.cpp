/*
 * Runs each player command of the game on typed text and compares the printed dialogue and the
 * changed numbers with worked examples. A small struct per command holds the stocks that the
 * command works on, starting from values that suit a first turn, and its run method feeds the
 * typed answers through a Console and returns what was printed. The fields keep their new values
 * between runs, so a test can give two orders in a row and see the second meet the state left by
 * the first. Tables of refusals check both the last message and that the stocks stayed as they
 * were. Where a command draws random numbers, the generator is seeded first, because the result
 * depends on the draws and their order.
 */
#include "console.h"
#include "draws.h"
#include "game.h"

#include <gtest/gtest.h>

namespace {

// The last message a command printed: its last line, less a prompt answered
// on the same line.
std::string lastLine(const std::string &text) {
    // Drops the final newline, so that the search below finds the start of the last line and not
    // its end. Empty text gives an empty result, since the length wraps around to npos.
    const std::string body = text.substr(0, text.size() - 1);
    const auto lineStart = body.rfind('\n');
    // Adding 1 turns npos into 0, so a mark that does not occur loses to one that does. Both marks
    // are needed: most questions end in "? ", but the one for the number of a bargain ends in ":
    // ". A message that itself held either mark would be cut short here.
    const auto afterPrompt =
        std::max(body.rfind("? "), body.rfind(": "), [](auto a, auto b) { return a + 1 < b + 1; });
    // Typed answers are not echoed, so a reply stands right behind its question: "Y or N? Building
    // complete." gives "Building complete." A prompt on an earlier line does not count, and the
    // whole last line is then returned.
    if (afterPrompt != std::string::npos &&
        (lineStart == std::string::npos || afterPrompt > lineStart))
        return body.substr(afterPrompt + 2);
    // With a single line lineStart is npos, and npos + 1 is 0, so the whole body is returned.
    return body.substr(lineStart + 1);
}

// ---- build

struct Builder {
    // Enough for exactly one house at tool level 1: it takes 5 of the 6 workers and all 50 wood.
    int wood = 50, tools = 1, clear = 10, houses = 3, available = 6;
    // The command changes the fields in place, while the Console lives for one run only. Answers
    // left over from one run are therefore not seen by the next.
    std::string run(const std::string &typed) {
        Console console(typed);
        build(wood, tools, clear, houses, available);
        return console.output();
    }
};

// The offer is the least of 6 / 5 workers, 50 / 50 wood and 10 clear land, which is 1 house. The
// answers do not show in the output, so the question, the confirmation and the result follow each
// other on one line.
TEST(Build, FirstTurnWorkedExample) {
    Builder b;
    EXPECT_EQ(b.run("1 y\n"), "\nBUILD\n\n"
                              "One house can hold 6 people.\n"
                              "Each house requires 5 workers, 50 wood, and 1 clear land to build.\n"
                              "You have 6 workers, 50 wood, and 10 clear land available.\n"
                              "With your current resources, you can build up to 1 house(s).\n"
                              "How many houses do you want to build? "
                              "Commit 5 workers and 50 wood to build 1 house(s)? Y or N? "
                              "Building complete.\n");
    EXPECT_EQ(b.available, 1);
    EXPECT_EQ(b.wood, 0);
    EXPECT_EQ(b.clear, 9);
    EXPECT_EQ(b.houses, 4);
}

TEST(Build, RefusalsChangeNothing) {
    // The first three rows are each short of one resource: 4 workers of 5, 49 wood of 50, no clear
    // land. Row four exceeds the land and row five the workers, as 12 / 5 allows 2 houses. Zero,
    // negative and unreadable numbers cancel, and so does input that ends before the confirmation.
    // The large orders guard against 32-bit wrapping: 429496730 houses need 2147483650 workers,
    // just past INT_MAX, and their wood would wrap to 20, which would look affordable.
    struct {
        int available, wood, clear;
        const char *typed;
        const char *last;
    } const cases[] = {
        {4, 500, 10, "1 y", "You do not have enough resources to build more houses."},
        {20, 49, 10, "1 y", "You do not have enough resources to build more houses."},
        {20, 500, 0, "1 y", "You do not have enough resources to build more houses."},
        {20, 500, 3, "4 y", "Insufficient resources."},
        {12, 1000, 10, "3 y", "Insufficient resources."},
        {20, 500, 3, "0 y", "The building order has been canceled."},
        {20, 500, 3, "-2 y", "The building order has been canceled."},
        {20, 500, 3, "abc y", "The building order has been canceled."},
        {20, 500, 3, "3 n", "The building order has been canceled."},
        {20, 500, 3, "3 x", "The building order has been canceled."},
        {20, 500, 3, "3", "The building order has been canceled."},
        {INT_MAX, INT_MAX, INT_MAX, "429496730 y", "Insufficient resources."},
        {INT_MAX, INT_MAX, INT_MAX, "2147483647 y", "Insufficient resources."},
    };
    for (const auto &c : cases) {
        Builder b;
        b.available = c.available;
        b.wood = c.wood;
        b.clear = c.clear;
        const std::string out = b.run(c.typed);
        EXPECT_EQ(lastLine(out), c.last) << c.typed;
        EXPECT_EQ(b.available, c.available);
        EXPECT_EQ(b.wood, c.wood);
        EXPECT_EQ(b.clear, c.clear);
        EXPECT_EQ(b.houses, 3);
    }
}

// Clear land is the limit here, since 20 / 5 workers would allow 4 houses and 500 / 50 wood would
// allow 10. The order for exactly that limit must pass, and "Yes" must count as well as "y". It
// leaves 20 - 15 = 5 workers and 500 - 150 = 350 wood.
TEST(Build, TheLargestOfferPassesAndAnswersCanBeTypedAhead) {
    Builder b;
    b.available = 20;
    b.wood = 500;
    b.clear = 3;
    b.tools = 4;
    const std::string out = b.run("3 Yes\n");
    EXPECT_NE(out.find("One house can hold 9 people.\n"), std::string::npos);
    EXPECT_NE(out.find("build up to 3 house(s).\n"), std::string::npos);
    EXPECT_NE(out.find("Commit 15 workers and 150 wood to build 3 house(s)? Y or N? "),
              std::string::npos);
    EXPECT_EQ(b.houses, 6);
    EXPECT_EQ(b.available, 5);
    EXPECT_EQ(b.wood, 350);
}

// ---- clear

struct Clearer {
    int available = 6, wood = 50, tools = 1, clear = 10, forest = 12;
    std::string run(const std::string &typed) {
        // The command is called with a leading :: because the field named clear hides the function
        // of that name inside this struct.
        Console console(typed);
        ::clear(available, wood, tools, clear, forest);
        return console.output();
    }
};

// Six workers at 4 an area can clear 6 / 4 = 1 area and leave 2 over. One area moves from forest
// to clear land, 12 to 11 and 10 to 11, and its 25 wood brings the store from 50 to 75.
TEST(Clear, FirstTurnWorkedExample) {
    Clearer c;
    EXPECT_EQ(c.run("1 y"), "\nCLEAR\n\n"
                            "You have 10 clear land and 12 forested land.\n"
                            "Each forested land provides 25 wood and requires 4 workers to clear.\n"
                            "With current resources, you can clear up to 1 area(s) of land.\n"
                            "How many areas do you wish to have cleared? "
                            "Commit 4 workers to clear 1 forested land for 25 wood? Y or N? "
                            "Land clearing complete.\n");
    EXPECT_EQ(c.forest, 11);
    EXPECT_EQ(c.clear, 11);
    EXPECT_EQ(c.wood, 75);
    EXPECT_EQ(c.available, 2);
}

TEST(Clear, BetterToolsNeedFewerWorkers) {
    // Pairs of tool level and workers per area. The need drops at levels 4, 8 and 10, so levels 3
    // and 7 are listed to pin the last level before a drop.
    const std::pair<int, int> perArea[] = {{1, 4}, {3, 4}, {4, 3}, {7, 3}, {8, 2}, {9, 2}, {10, 1}};
    for (const auto &[tools, workers] : perArea) {
        Clearer c;
        c.tools = tools;
        const std::string out = c.run("0");
        EXPECT_NE(out.find("requires " + std::to_string(workers) + " workers to clear.\n"),
                  std::string::npos)
            << tools;
    }
    // Shows that the lower need is also what gets charged: at level 5 three areas take 3 * 3 = 9
    // workers, the whole crew, and add 75 wood to the 50.
    Clearer five;
    five.tools = 5;
    five.available = 9;
    five.run("3 y");
    EXPECT_EQ(five.available, 0);
    EXPECT_EQ(five.wood, 125);
}

TEST(Clear, RefusalsChangeNothing) {
    // Nine workers at 4 an area allow 2 areas, so an order for 3 is refused although there is
    // forest enough. In the last row 1073741824 areas need 4294967296 workers, which would wrap to
    // 0 in 32 bits and seem to cost nothing.
    struct {
        int available, tools, forest;
        const char *typed;
        const char *last;
    } const cases[] = {
        {3, 1, 12, "1 y", "You do not have enough resources to clear more land."},
        {20, 1, 0, "1 y", "You do not have enough resources to clear more land."},
        {20, 1, 2, "3 y", "Insufficient resources."},
        {9, 1, 12, "3 y", "Insufficient resources."},
        {9, 1, 12, "0 y", "The clearing order has been canceled."},
        {9, 1, 12, "2 n", "The clearing order has been canceled."},
        {INT_MAX, 1, INT_MAX, "1073741824 y", "Insufficient resources."},
    };
    for (const auto &c : cases) {
        Clearer cl;
        cl.available = c.available;
        cl.tools = c.tools;
        cl.forest = c.forest;
        EXPECT_EQ(lastLine(cl.run(c.typed)), c.last) << c.typed;
        EXPECT_EQ(cl.available, c.available);
        EXPECT_EQ(cl.forest, c.forest);
        EXPECT_EQ(cl.wood, 50);
    }
    // Three workers are refused at level 1 in the first row above, but are enough for one area at
    // level 4.
    Clearer tools4;
    tools4.available = 3;
    tools4.tools = 4;
    EXPECT_NE(tools4.run("0").find("clear up to 1 area(s)"), std::string::npos);
}

// ---- experiment

struct Lab {
    // The field next is the ore price of the coming step. It is passed in and raised by the
    // command, so it has to keep pace with tools.
    int next = 200, tools = 1, available = 12, ore = 250;
    std::string run(const std::string &typed) {
        Console console(typed);
        experiment(next, tools, available, ore);
        return console.output();
    }
};

TEST(Experiment, WorkedExampleAndTwoStepsInATurn) {
    // The step takes 200 of 250 ore and 10 of 12 workers, then raises the price to 400 for the
    // following one.
    Lab lab;
    EXPECT_EQ(lab.run("y"),
              "\nEXPERIMENT\n\n"
              "A worker has requested 200 ore and 10 workers to experiment with better tools.\n"
              "You have the required resources.\n"
              "Commit 10 workers and 200 ore to research? Y or N? "
              "With your resources, the workers have developed better tools.\n"
              "The tool level has increased to 2.\n");
    EXPECT_EQ(lab.ore, 50);
    EXPECT_EQ(lab.available, 2);
    EXPECT_EQ(lab.tools, 2);
    EXPECT_EQ(lab.next, 400);

    // Two steps in one turn use up exactly 600 ore, 200 and then 400, and 25 workers, 10 and then
    // 15. The second run must therefore charge the prices of level 2, not those the turn began
    // with.
    Lab twice;
    twice.ore = 600;
    twice.available = 25;
    twice.run("y");
    twice.run("y");
    EXPECT_EQ(twice.tools, 3);
    EXPECT_EQ(twice.next, 600);
    EXPECT_EQ(twice.ore, 0);
    EXPECT_EQ(twice.available, 0);
}

TEST(Experiment, RefusalsChangeNothing) {
    // The second and third rows miss by a single worker and a single ore, which fixes the limits
    // at exactly 10 and 200. The last row has plenty of both, so only the highest tool level can
    // be the reason for its refusal.
    struct {
        int tools, available, ore;
        const char *typed;
        const char *last;
    } const cases[] = {
        {1, 6, 0, "y", "You do not have the required resources at this time."},
        {1, 9, 200, "y", "You do not have the required resources at this time."},
        {1, 10, 199, "y", "You do not have the required resources at this time."},
        {1, 10, 200, "n", "The research has been canceled."},
        {10, 100, 5000, "y",
         "Your workers are unable to imagine a more effective design for tools."},
    };
    for (const auto &c : cases) {
        Lab lab;
        lab.tools = c.tools;
        // Keeps the price in step with the level, as the command itself would have left it: 200 at
        // level 1, 400 at level 2.
        lab.next = 200 * c.tools;
        lab.available = c.available;
        lab.ore = c.ore;
        EXPECT_EQ(lastLine(lab.run(c.typed)), c.last);
        EXPECT_EQ(lab.tools, c.tools);
        EXPECT_EQ(lab.ore, c.ore);
        EXPECT_EQ(lab.available, c.available);
    }
    // At level 10 the refusal comes before any question, so it needs no input and does not mention
    // a price.
    Lab top;
    top.tools = 10;
    EXPECT_EQ(top.run(""), "\nEXPERIMENT\n\nYour workers are unable to imagine a more effective "
                           "design for tools.\n");
}

// ---- hunt

struct Hunters {
    int forest = 12, food = 100, available = 6, season = spring;
    std::string run(const std::string &typed) {
        Console console(typed);
        // The second argument stays at 1 throughout, so these tests vary only the forest, the
        // season, the food and the workers.
        hunt(forest, 1, food, available, season);
        return console.output();
    }
};

TEST(Hunt, FirstTurnWorkedExample) {
    // Six hunters in spring bring 6 to 12 food each, 36 to 72 in all: 36 and
    // a draw below 37, here 14.
    seedWhere([] { return std::rand() % 37 == 14; });
    Hunters h;
    EXPECT_EQ(h.run("6 y"), "\nHUNT\n\n"
                            "You have 12 forested land in which to hunt.\n"
                            "A hunt will provide between 6 and 12 food per hunter.\n"
                            "You have enough lands to allow 12 hunters.\n"
                            "How many workers will you send to hunt? "
                            "Commit 6 workers to this task for 36 to 72 food? Y or N? "
                            "The hunt resulted in 50 food.\n");
    // The 50 food of the hunt is added to the 100 in store, and the six hunters are used up for
    // the turn.
    EXPECT_EQ(h.food, 150);
    EXPECT_EQ(h.available, 0);
}

TEST(Hunt, TheSeasonSetsTheFoodPerHunter) {
    // The range depends on the forest as well as the season, and halves are rounded down: 7 areas
    // give 7 to 10 in summer, where one and a half times 7 is 10.5, and 3 to 7 in spring. With no
    // forest the range is still printed, as 0 to 0. The answer 0 reads the offer without starting
    // a hunt.
    struct {
        int forest, season;
        const char *range;
    } const cases[] = {
        {12, spring, "between 6 and 12 "}, {12, summer, "between 12 and 18 "},
        {12, autumn, "between 6 and 12 "}, {12, winter, "between 0 and 12 "},
        {7, summer, "between 7 and 10 "},  {7, spring, "between 3 and 7 "},
        {0, summer, "between 0 and 0 "},
    };
    for (const auto &c : cases) {
        Hunters h;
        h.forest = c.forest;
        h.season = c.season;
        EXPECT_NE(h.run("0").find(c.range), std::string::npos) << c.forest << " " << c.season;
    }
}

// The food is the least of the range plus a draw below its width: the
// lowest and the highest draw give its two ends, never a step beyond.
TEST(Hunt, TheDrawSpansTheRangeFromEndToEnd) {
    // The width is the number of hunters times the spread of the range, plus 1. Three hunters on 7
    // areas in spring bring 9 to 21 food, so the width is 13, and draws 0 and 12 give the two
    // ends. One area in summer gives 1 to 1, so the width is 1 and the only draw is 0.
    const struct {
        int forest, season, hunters, width, draw, food;
    } cases[] = {
        {12, winter, 1, 13, 0, 0},   {12, winter, 1, 13, 12, 12}, {12, summer, 2, 13, 0, 24},
        {12, summer, 2, 13, 12, 36}, {1, summer, 1, 1, 0, 1},     {7, spring, 3, 13, 0, 9},
        {7, spring, 3, 13, 12, 21},
    };
    for (const auto &c : cases) {
        // Repeats the remainder that the command will take, so the seed has to be set anew for
        // every case and nothing may draw between here and the run.
        seedWhere([&] { return std::rand() % c.width == c.draw; });
        Hunters h;
        h.forest = c.forest;
        h.season = c.season;
        const std::string what = std::to_string(c.forest) + " forest, season " +
                                 std::to_string(c.season) + ", " + std::to_string(c.hunters) +
                                 " hunters, draw " + std::to_string(c.draw);
        EXPECT_EQ(lastLine(h.run(std::to_string(c.hunters) + " y")),
                  "The hunt resulted in " + std::to_string(c.food) + " food.")
            << what;
        EXPECT_EQ(h.food, 100 + c.food) << what;
    }
}

TEST(Hunt, RefusalsChangeNothingAndDrawNothing) {
    // Zero hunters cancel the hunt even when no workers are left, while one hunter is then a
    // shortage. With 20 workers it is the 12 areas of forest that refuse the thirteenth hunter.
    struct {
        int forest, available;
        const char *typed;
        const char *last;
    } const cases[] = {
        {0, 6, "1 y", "You have no forested land."}, {12, 0, "1 y", "Insufficient resources."},
        {12, 0, "0 y", "The hunt was canceled."},    {12, 20, "13 y", "Insufficient resources."},
        {12, 20, "-1 y", "The hunt was canceled."},  {12, 20, "12 n", "The hunt was canceled."},
    };
    for (const auto &c : cases) {
        // Notes the first number of this seed and then seeds again. If the refused hunt drew
        // anything, the draw after it would be the second number and would no longer match. A
        // refusal therefore cannot alter the luck of later commands.
        std::srand(9);
        const int next = std::rand();
        std::srand(9);
        Hunters h;
        h.forest = c.forest;
        h.available = c.available;
        EXPECT_EQ(lastLine(h.run(c.typed)), c.last) << c.typed;
        EXPECT_EQ(h.food, 100);
        EXPECT_EQ(h.available, c.available);
        EXPECT_EQ(std::rand(), next);
    }
    // In summer the least per hunter equals the forest, so the lower figure is INT_MAX squared.
    // The upper one uses 3221225470 per hunter, already past an int, and both fit only in 64 bits.
    Hunters big;
    big.forest = INT_MAX;
    big.available = INT_MAX;
    big.season = summer;
    EXPECT_NE(big.run("2147483647 y")
                  .find("Commit 2147483647 workers to this task for "
                        "4611686014132420609 to 6917529020124889090 food?"),
              std::string::npos);
    // The haul is far more than the store can hold, and the stored food must not come out
    // negative.
    EXPECT_GT(big.food, 0);
}

// ---- mine

struct Miners {
    int land = 25, tools = 1, ore = 0, crystal = 0, available = 6;
    std::string run(const std::string &typed) {
        Console console(typed);
        mine(land, tools, ore, crystal, available);
        return console.output();
    }
};

TEST(Mine, WorkedExampleDrawsOreThenCrystal) {
    // Six miners and the 5 mines of 25 land at tool level 1: ore is a draw
    // below 6 + 5, here 7, plus 10; then a draw below 10 under the tool
    // level, here 0, finds a crystal.
    seedWhere([] { return std::rand() % 11 == 7 && std::rand() % 10 == 0; });
    // The condition above takes the ore remainder first and the crystal remainder second. It
    // matches the game only as long as mine draws in that order.
    Miners m;
    EXPECT_EQ(m.run("6 y"), "\nMINE\n\n"
                            "Surveys report 5 mines on your land.\n"
                            "How many workers will you send to mine? "
                            "Commit 6 workers to mining? Y or N? "
                            "Mining resulted in 17 ore and 1 crystal(s).\n");
    EXPECT_EQ(m.ore, 17);
    EXPECT_EQ(m.crystal, 1);
    EXPECT_EQ(m.available, 0);
}

TEST(Mine, OreRangeFollowsToolsMinersAndMinesAndToolLevelTenAlwaysFindsCrystal) {
    // Seeded once before the loop, not inside it, so that the 200 rounds run through different
    // draws yet repeat from one test run to the next.
    std::srand(4);
    for (int i = 0; i < 200; ++i) {
        Miners m;
        m.tools = 10;
        m.land = 29;
        m.available = 1;
        m.run("1 y");
        // Tool level 10 gives a base of 100. One miner and 29 / 5 = 5 mines make the draw fall
        // below 6, so it adds 0 to 5. The crystal draw is below 10 and thus always under the tool
        // level.
        EXPECT_GE(m.ore, 100);
        EXPECT_LE(m.ore, 105);
        EXPECT_EQ(m.crystal, 1);
    }
    // Mines are counted per full 5 areas: 29 land above still has 5 mines, and the thirtieth area
    // brings the sixth.
    Miners thirty;
    thirty.land = 30;
    EXPECT_NE(thirty.run("0").find("Surveys report 6 mines"), std::string::npos);
}

TEST(Mine, RefusalsChangeNothingAndDrawNothing) {
    // With no workers, an order for one is a shortage but an order for zero is a cancellation. A
    // number written as a word also cancels, and a capital N declines like a small one.
    struct {
        int available;
        const char *typed;
        const char *last;
    } const cases[] = {
        {0, "1 y", "Insufficient resources."},
        {0, "0 y", "The mining order has been canceled."},
        {6, "7 y", "Insufficient resources."},
        {6, "6 N", "The mining order has been canceled."},
        {6, "six y", "The mining order has been canceled."},
    };
    for (const auto &c : cases) {
        std::srand(9);
        const int next = std::rand();
        std::srand(9);
        Miners m;
        m.available = c.available;
        EXPECT_EQ(lastLine(m.run(c.typed)), c.last) << c.typed;
        EXPECT_EQ(m.ore + m.crystal, 0);
        EXPECT_EQ(m.available, c.available);
        EXPECT_EQ(std::rand(), next);
    }
}

// ---- plant

struct Farmers {
    // The field farm holds the workers tied up in the fields and counter the turns until harvest.
    // Both are zero while nothing is planted.
    int clear = 10, crops = 0, tools = 1, available = 6, counter = 0, farm = 0, season = spring;
    std::string run(const std::string &typed) {
        Console console(typed);
        plant(clear, crops, tools, available, counter, farm, season);
        return console.output();
    }
};

TEST(Plant, FirstSpringWorkedExample) {
    Farmers f;
    EXPECT_EQ(f.run("1 y"),
              "\nPLANT\n\n"
              "You have 10 clear land on which to farm.\n"
              "Each land area of crops provides 75 food and requires four workers to tend.\n"
              "Crops will be harvested in the fall. Workers will be occupied until harvest.\n"
              "You have enough resources to plant on 1 land.\n"
              "How much land do you want to plant on? "
              "Commit 4 workers and 1 clear land to raise crops for 75 food? Y or N? "
              "Crops have been planted.\n");
    EXPECT_EQ(f.available, 2);
    EXPECT_EQ(f.clear, 9);
    EXPECT_EQ(f.crops, 1);
    EXPECT_EQ(f.farm, 4);
    // The turn events count this down by one each turn: at 1 they announce the harvest, and at 0
    // they bring it in and release the workers. Two turns lead from spring to the fall.
    EXPECT_EQ(f.counter, 2);
    // The same Farmers is used again, so the running counter must block a second planting in the
    // same spring.
    EXPECT_EQ(f.run("1 y"), "\nPLANT\n\nThe planting has already begun.\n");
}

TEST(Plant, AskesForEightWorkersForTwoAreasAtToolLevelThree) {
    // Better tools raise the yield from 75 to 85 food an area but not the crew: two areas still
    // take 2 * 4 = 8 workers, for 170 food.
    Farmers f;
    f.tools = 3;
    f.available = 8;
    const std::string out = f.run("2 y");
    EXPECT_NE(out.find("provides 85 food"), std::string::npos);
    EXPECT_NE(out.find("Commit 8 workers and 2 clear land to raise crops for 170 food? Y or N? "),
              std::string::npos);
}

TEST(Plant, RefusalsChangeNothing) {
    // The second row breaks two rules at once and shows that the season is tested before the
    // running crop. Three workers are one too few for a single area, and eight are enough for two
    // areas but not for three.
    struct {
        int season, counter, clear, available;
        const char *typed;
        const char *last;
    } const cases[] = {
        {summer, 0, 10, 6, "1 y", "Crops can only be planted in the spring."},
        {winter, 2, 10, 6, "1 y", "Crops can only be planted in the spring."},
        {spring, 2, 10, 6, "1 y", "The planting has already begun."},
        {spring, 0, 10, 3, "1 y", "Insufficient resources."},
        {spring, 0, 0, 6, "1 y", "Insufficient resources."},
        {spring, 0, 10, 8, "3 y", "Insufficient resources."},
        {spring, 0, 10, 8, "0 y", "The planting order has been canceled."},
        {spring, 0, 10, 8, "2 n", "The planting order has been canceled."},
    };
    for (const auto &c : cases) {
        Farmers f;
        f.season = c.season;
        f.counter = c.counter;
        f.clear = c.clear;
        f.available = c.available;
        const std::string out = f.run(c.typed);
        EXPECT_EQ(lastLine(out), c.last) << c.typed;
        EXPECT_EQ(f.clear, c.clear);
        EXPECT_EQ(f.available, c.available);
        EXPECT_EQ(f.crops + f.farm, 0);
        EXPECT_EQ(f.counter, c.counter);
    }
    Farmers inSummer;
    inSummer.season = summer;
    EXPECT_EQ(inSummer.run(""), "\nPLANT\n\nCrops can only be planted in the spring.\n");
}

// ---- survey

struct Surveyors {
    // The field away is the size of the party and counter the turns until it returns. The total
    // land is passed in as a number and not worked out from its parts.
    int counter = 0, away = 0, available = 6, food = 100, tools = 1, land = 25, people = 10;
    std::string run(const std::string &typed) {
        Console console(typed);
        survey(counter, away, available, food, tools, land, people);
        return console.output();
    }
};

// Three surveyors take 3 * 10 = 30 food with them, paid when they leave. The second order, given
// while they are away, is refused after the land is shown and before any question.
TEST(Survey, WorkedExample) {
    Surveyors s;
    EXPECT_EQ(s.run("3 y"), "\nSURVEY\n\n"
                            "You currently have 25 total land.\n"
                            "To survey new territory, you need at least 2 workers.\n"
                            "In addition, each surveyor will require 10 food.\n"
                            "The surveying will take 2 turns.\n"
                            "How many workers will you send out in the survey party? "
                            "Commit 3 workers and 30 food to a survey party for 2 turns? Y or N? "
                            "The surveying party has left.\n");
    EXPECT_EQ(s.available, 3);
    EXPECT_EQ(s.food, 70);
    EXPECT_EQ(s.counter, 2);
    EXPECT_EQ(s.away, 3);
    EXPECT_EQ(s.run("3 y"), "\nSURVEY\n\nYou currently have 25 total land.\n"
                            "There is already a survey party exploring.\n");
}

TEST(Survey, TheTripIsLongerForMoreLandAndShorterForMorePeople) {
    // Each row is total land, people and the turns expected. The first two rows differ only in
    // people: with 25 land the trip takes 2 turns for 10 people and 1 turn for 24.
    const int cases[][3] = {{25, 10, 2}, {25, 24, 1}, {60, 50, 2}, {120, 30, 10}, {40, 100, 2}};
    for (const auto &c : cases) {
        Surveyors s;
        s.land = c[0];
        s.people = c[1];
        s.food = 1000;
        EXPECT_NE(s.run("0").find("The surveying will take " + std::to_string(c[2]) + " turns."),
                  std::string::npos)
            << c[0] << " " << c[1];
    }
}

TEST(Survey, RefusalsSayWhyAndChangeNothing) {
    // The least party is 2, so 19 food ends the command before it asks for a number. The return of
    // the party relies on that minimum, as half of a single surveyor would round to no land and
    // leave a remainder by zero. The row with 7 surveyors lacks both workers and food and shows
    // that the workers are tested first.
    struct {
        int available, food, tools;
        const char *typed;
        const char *last;
    } const cases[] = {
        {6, 19, 1, "2 y", "Not enough food."},
        {6, 20, 1, "0 y", "The surveying expedition has been canceled."},
        {6, 20, 1, "-4 y", "The surveying expedition has been canceled."},
        {6, 20, 1, "many y", "The surveying expedition has been canceled."},
        {6, 20, 1, "1 y", "A survey party needs at least 2 workers."},
        {1, 20, 1, "2 y", "You have only 1 workers available."},
        {6, 20, 1, "7 y", "You have only 6 workers available."},
        {6, 20, 1, "3 y", "You do not have enough food for 3 surveyors."},
        {6, 20, 1, "2 n", "The surveying expedition has been canceled."},
    };
    for (const auto &c : cases) {
        Surveyors s;
        s.available = c.available;
        s.food = c.food;
        s.tools = c.tools;
        EXPECT_EQ(lastLine(s.run(c.typed)), c.last) << c.typed;
        EXPECT_EQ(s.available, c.available);
        EXPECT_EQ(s.food, c.food);
        EXPECT_EQ(s.counter + s.away, 0);
    }
    // Exactly enough food for the smallest party must pass and leave an empty store.
    Surveyors exact;
    exact.food = 20;
    exact.run("2 y");
    EXPECT_EQ(exact.food, 0);
    EXPECT_EQ(exact.away, 2);
    // The food per surveyor falls with the tools, from 10 at level 1 to 1 at level 10.
    Surveyors tools10;
    tools10.tools = 10;
    EXPECT_NE(tools10.run("0").find("each surveyor will require 1 food."), std::string::npos);
}

// ---- trade

struct Traders {
    // The field crystal is the stock at home, while crystals is the amount sent with the
    // messenger. The field bargain is the slot for the one deal under way, and 0 means that it is
    // free.
    int crystal = 3, bargain = 0, crystals = 0;
    std::string run(const std::string &typed) {
        Console console(typed);
        trade(crystal, bargain, crystals);
        return console.output();
    }
};

TEST(Trade, WorkedExample) {
    // The crystal leaves the stock at once, 3 - 2 = 1, although the 200 wood comes only with a
    // later turn. Until then the occupied slot refuses another deal, and the remaining crystal is
    // not touched.
    Traders t;
    EXPECT_EQ(t.run("2 2 y"), "\nTRADE\n\n"
                              "1. 1 Crystal   =   250 Food\n"
                              "2. 1 Crystal   =   100 Wood\n"
                              "3. 1 Crystal   =   50 Ore\n\n"
                              "These are the next village's terms for trading.\n"
                              "You can trade up to 3 crystal.\n"
                              "What would you like to trade your crystal for?\n"
                              "Enter the number of the bargain you'd like to make: "
                              "How many crystals do you want to trade? "
                              "Will you commit to trading 2 crystal for 200 wood? Y or N? "
                              "A message has been sent to the next village.\n");
    EXPECT_EQ(t.crystal, 1);
    EXPECT_EQ(t.bargain, 2);
    EXPECT_EQ(t.crystals, 2);
    EXPECT_EQ(t.run("1 1 y"), "\nTRADE\n\nThere is already a message on its way to the next "
                              "village.\n");
    EXPECT_EQ(t.crystal, 1);
}

TEST(Trade, EachBargainNamesItsGoods) {
    // The empty first entry lets the bargain number, which starts at 1, serve as the index. Two
    // crystals are used so that the totals, 500, 200 and 100, differ from the rates in the printed
    // terms.
    const char *const asks[] = {"", "2 crystal for 500 food? Y or N? ",
                                "2 crystal for 200 wood? Y or N? ",
                                "2 crystal for 100 ore? Y or N? "};
    for (int bargain = 1; bargain <= 3; ++bargain) {
        Traders t;
        const std::string out = t.run(std::to_string(bargain) + " 2 n");
        EXPECT_NE(out.find(asks[bargain]), std::string::npos) << bargain;
    }
}

TEST(Trade, RefusalsLeaveTheSlotFreeAndTheCrystalUntouched) {
    // Numbers outside 1 to 3 and words name no bargain, and zero or fewer crystals is no deal;
    // these all cancel. More crystal than the 3 in store is a shortage, even for an amount whose
    // goods would overflow an int.
    struct {
        int crystal;
        const char *typed;
        const char *last;
    } const cases[] = {
        {0, "1 1 y", "You have no crystal to trade."},
        {3, "1 2 n", "The deal has been canceled."},
        {3, "0 1 y", "The deal has been canceled."},
        {3, "4 1 y", "The deal has been canceled."},
        {3, "food 1 y", "The deal has been canceled."},
        {3, "1 0 y", "The deal has been canceled."},
        {3, "1 -5 y", "The deal has been canceled."},
        {3, "1 4 y", "Insufficient resources."},
        {3, "3 2147483647 y", "Insufficient resources."},
    };
    for (const auto &c : cases) {
        Traders t;
        t.crystal = c.crystal;
        EXPECT_EQ(lastLine(t.run(c.typed)), c.last) << c.typed;
        EXPECT_EQ(t.crystal, c.crystal);
        EXPECT_EQ(t.bargain, 0);
        EXPECT_EQ(t.crystals, 0);
    }
    // After a refusal the terms are shown again at once.
    Traders again;
    // The number 4 must not stay in the slot, or the next run would report a message under way
    // instead of the terms.
    again.run("4");
    EXPECT_NE(again.run("0").find("These are the next village's terms"), std::string::npos);
}

TEST(Trade, AllCrystalInStoreCanGo) {
    // Eight million crystals at 250 food make 2000000000, which is still below INT_MAX. The whole
    // stock may go, leaving exactly 0.
    Traders t;
    t.crystal = 8000000;
    EXPECT_NE(t.run("1 8000000 y").find("for 2000000000 food?"), std::string::npos);
    EXPECT_EQ(t.crystal, 0);
    EXPECT_EQ(t.crystals, 8000000);
}

} // namespace
