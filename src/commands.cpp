// The eight worker commands. Each is one pass of the same dialogue: heading,
// facts, a gate, an offer, a quantity, its validation, a Y/N confirmation,
// then the work or its cancellation. Nothing changes until the player says Y.
#include "game.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The common refusal for a quantity that is too large, also used by the gate of plant and by
// trade, so the wording stays the same wherever it appears.
const char *const shortage = "Insufficient resources.\n";

// readNumber turns a word that is not a whole number into 0, so a mistyped answer reaches
// quantityPasses as 0 and cancels the command. At the end of input with no number read, the
// program ends inside readNumber and this does not return.
int askQuantity(const char *question) {
    std::cout << question;
    return readNumber();
}

// A quantity passes when it is positive and everything it needs is there;
// otherwise the player is told why and the command ends.
bool quantityPasses(long long quantity, bool enough, const char *canceled) {
    if (quantity > 0 && enough)
        return true;
    // Zero or less counts as a change of mind, even when the resources are short too. The sign has
    // to be tested apart from the resources, since a negative quantity needs a negative amount of
    // everything: -2 houses would need -10 workers, which any stock covers.
    std::cout << (quantity <= 0 ? canceled : shortage);
    return false;
}

// Only Y or y goes ahead; any other answer, or none at all, cancels.
bool confirmed(const char *canceled) {
    // At the end of input readConfirmation gives a blank, which falls through to the refusal, so
    // an order cut short there is not carried out.
    const char commit = readConfirmation();
    if (commit == 'Y' || commit == 'y')
        return true;
    std::cout << canceled;
    return false;
}

// Better tools need fewer workers to clear an area of forest.
int clearingWorkers(int toolLevel) {
    // The steps fall after levels 3, 7 and 9: level 3 needs 4 workers, level 4 needs 3, level 8
    // needs 2 and level 10 needs 1. The result must stay above zero, because clear divides by it.
    if (toolLevel <= 3)
        return 4;
    if (toolLevel <= 7)
        return 3;
    if (toolLevel <= 9)
        return 2;
    return 1;
}

} // namespace

void build(int &resWood, int toolLevel, int &landClear, int &landHouses, int &available) {
    const char *canceled = "The building order has been canceled.\n";
    // The scarcest of land, wood and workers sets the limit. With 6 clear land, 220 wood and 17
    // workers it is min(6, 4, 3) = 3 houses.
    const int max = std::min({landClear, resWood / 50, available / 5});
    std::cout << "\nBUILD\n\n"
                 "One house can hold "
              << peoplePerHouse(toolLevel)
              << " people.\n"
                 "Each house requires 5 workers, 50 wood, and 1 clear land to build.\n"
                 "You have "
              << available << " workers, " << resWood << " wood, and " << landClear
              << " clear land available.\n";
    if (max <= 0) {
        std::cout << "You do not have enough resources to build more houses.\n";
        return;
    }
    std::cout << "With your current resources, you can build up to " << max << " house(s).\n";
    const int numHouses = askQuantity("How many houses do you want to build? ");
    // The answer may be any int and is not yet checked, so the products are made in long long:
    // 1,000,000,000 houses would need 5,000,000,000 workers, more than a 32-bit int holds.
    const long long workersNeeded = 5LL * numHouses;
    const long long woodNeeded = 50LL * numHouses;
    // Testing each resource against its full need comes to the same as numHouses <= max, since the
    // divisions in max round down.
    if (!quantityPasses(numHouses,
                        available >= workersNeeded && resWood >= woodNeeded &&
                            landClear >= numHouses,
                        canceled))
        return;
    std::cout << "Commit " << workersNeeded << " workers and " << woodNeeded << " wood to build "
              << numHouses << " house(s)? Y or N? ";
    if (!confirmed(canceled))
        return;
    std::cout << "Building complete.\n";
    // The casts lose nothing: quantityPasses has shown that both needs are no larger than the int
    // stocks they are taken from, so neither stock falls below zero.
    resWood -= static_cast<int>(woodNeeded);
    available -= static_cast<int>(workersNeeded);
    landClear -= numHouses;
    landHouses += numHouses;
}

void clear(int &available, int &resWood, int toolLevel, int &landClear, int &landForest) {
    const char *canceled = "The clearing order has been canceled.\n";
    const int perArea = clearingWorkers(toolLevel);
    // With 10 forested land, 11 workers and tool level 5, each area takes 3 workers, so the limit
    // is min(10, 11 / 3) = 3.
    const int max = std::min(landForest, available / perArea);
    std::cout << "\nCLEAR\n\n"
                 "You have "
              << landClear << " clear land and " << landForest
              << " forested land.\n"
                 "Each forested land provides 25 wood and requires "
              << perArea << " workers to clear.\n";
    // Tells the same as max <= 0 from the stocks themselves: no forest left, or too few workers
    // for even one area.
    if (landForest <= 0 || available < perArea) {
        std::cout << "You do not have enough resources to clear more land.\n";
        return;
    }
    std::cout << "With current resources, you can clear up to " << max << " area(s) of land.\n";
    const int numClear = askQuantity("How many areas do you wish to have cleared? ");
    // Widened before the multiplication, as numClear is still whatever the player typed.
    const long long workersNeeded = static_cast<long long>(perArea) * numClear;
    if (!quantityPasses(numClear, available >= workersNeeded && numClear <= landForest, canceled))
        return;
    const long long wood = 25LL * numClear;
    std::cout << "Commit " << workersNeeded << " workers to clear " << numClear
              << " forested land for " << wood << " wood? Y or N? ";
    if (!confirmed(canceled))
        return;
    std::cout << "Land clearing complete.\n";
    landForest -= numClear;
    addTo(landClear, numClear);
    addTo(resWood, wood);
    available -= static_cast<int>(workersNeeded);
}

void experiment(int &nextToolLev, int &toolLevel, int &available, int &resOre) {
    // Fixed from the level before the upgrade, so the increment further down does not change what
    // is charged. At level 3 the price is 20 workers.
    const int workersNeeded = 5 * toolLevel + 5;
    std::cout << "\nEXPERIMENT\n\n";
    // Level 10 is the last that research can reach. This comes before the offer, so no price is
    // quoted for a level that cannot be had.
    if (toolLevel > 9) {
        std::cout << "Your workers are unable to imagine a more effective design for tools.\n";
        return;
    }
    std::cout << "A worker has requested " << nextToolLev << " ore and " << workersNeeded
              << " workers to experiment with better tools.\n";
    if (available < workersNeeded || resOre < nextToolLev) {
        std::cout << "You do not have the required resources at this time.\n";
        return;
    }
    std::cout << "You have the required resources.\n";
    std::cout << "Commit " << workersNeeded << " workers and " << nextToolLev
              << " ore to research? Y or N? ";
    if (!confirmed("The research has been canceled.\n"))
        return;
    std::cout << "With your resources, the workers have developed better tools.\n";
    std::cout << "The tool level has increased to " << toolLevel + 1 << ".\n";
    ++toolLevel;
    // The order matters: the ore is paid at the price just quoted, and only then is nextToolLev
    // replaced, using the level already raised. Going from level 3 to 4 sets the next price to 800
    // ore.
    resOre -= nextToolLev;
    available -= workersNeeded;
    nextToolLev = 200 * toolLevel;
}

void hunt(int landForest, int /*toolLevel*/, int &resFood, int &available, int season) {
    const char *canceled = "The hunt was canceled.\n";
    // Food per hunter: summer is best, spring and autumn middling, and a
    // winter hunt may bring nothing at all.
    long long minFood = 0;
    // These are the winter figures, which the other seasons adjust. With 15 forested land a hunter
    // brings 0 to 15 in winter, 15 to 22 in summer and 7 to 15 in spring or autumn, halves being
    // rounded down.
    long long maxFood = landForest;
    if (season == summer) {
        minFood = landForest;
        maxFood = 3LL * landForest / 2;
    } else if (season == spring || season == autumn) {
        minFood = landForest / 2;
    }
    std::cout << "\nHUNT\n\n"
                 "You have "
              << landForest
              << " forested land in which to hunt.\n"
                 "A hunt will provide between "
              << minFood << " and " << maxFood << " food per hunter.\n";
    if (landForest <= 0) {
        std::cout << "You have no forested land.\n";
        return;
    }
    std::cout << "You have enough lands to allow " << landForest << " hunters.\n";
    const int numWorkers = askQuantity("How many workers will you send to hunt? ");
    // Each forested land has room for one hunter, so the party is limited by the forest as well as
    // by the workers available.
    if (!quantityPasses(numWorkers, numWorkers <= landForest && available >= numWorkers, canceled))
        return;
    // The range per hunter, already rounded, is scaled to the party: 4 hunters in summer on 15
    // forested land bring 60 to 88, not 90.
    minFood *= numWorkers;
    maxFood *= numWorkers;
    std::cout << "Commit " << numWorkers << " workers to this task for " << minFood << " to "
              << maxFood << " food? Y or N? ";
    if (!confirmed(canceled))
        return;
    // One roll decides for the whole party. The + 1 makes the upper end possible and keeps the
    // divisor above zero when both ends are equal; for 60 to 88 the remainder is 0 to 28.
    const long long food = minFood + std::rand() % (maxFood - minFood + 1);
    addTo(resFood, food);
    available -= numWorkers;
    std::cout << "The hunt resulted in " << food << " food.\n";
}

void mine(int landTotal, int toolLevel, int &resOre, int &resCrystal, int &available) {
    const char *canceled = "The mining order has been canceled.\n";
    // Five land make one mine and the rest counts for nothing: 37 land give 7. The mines do not
    // limit the number of workers; they only widen the ore roll below.
    const int numMines = landTotal / 5;
    std::cout << "\nMINE\n\n";
    std::cout << "Surveys report " << numMines << " mines on your land.\n";
    const int numWorkers = askQuantity("How many workers will you send to mine? ");
    if (!quantityPasses(numWorkers, numWorkers <= available, canceled))
        return;
    std::cout << "Commit " << numWorkers << " workers to mining? Y or N? ";
    if (!confirmed(canceled))
        return;
    // quantityPasses has ensured at least one worker, so the divisor is above zero even with no
    // mines. 10 workers, 7 mines and tool level 2 give a roll of 0 to 16 plus 20, that is 20 to 36
    // ore. The sum is widened first so that a huge workforce cannot overflow it.
    const long long numOre =
        std::rand() % (static_cast<long long>(numWorkers) + numMines) + 10LL * toolLevel;
    // A crystal turns up with a chance of the tool level in ten.
    const int numCrystal = std::rand() % 10 < toolLevel ? 1 : 0;
    std::cout << "Mining resulted in " << numOre << " ore and " << numCrystal << " crystal(s).\n";
    addTo(resOre, numOre);
    addTo(resCrystal, numCrystal);
    available -= numWorkers;
}

void plant(int &landClear, int &landFood, int toolLevel, int &available, int &plantCounter,
           int &peopleFarm, int season) {
    const char *canceled = "The planting order has been canceled.\n";
    const int max = std::min(landClear, available / 4);
    const int foodPerArea = cropYieldPerArea(toolLevel);
    std::cout << "\nPLANT\n\n";
    if (season != spring) {
        std::cout << "Crops can only be planted in the spring.\n";
        return;
    }
    // A single counter tracks the crops, so a second planting has to be refused while it is
    // nonzero.
    if (plantCounter != 0) {
        std::cout << "The planting has already begun.\n";
        return;
    }
    std::cout << "You have " << landClear
              << " clear land on which to farm.\n"
                 "Each land area of crops provides "
              << foodPerArea
              << " food and requires four workers to tend.\n"
                 "Crops will be harvested in the fall. Workers will be occupied until harvest.\n";
    // max is 0 with one to three workers, which the test of available alone would let through.
    if (landClear <= 0 || available <= 0 || max <= 0) {
        std::cout << shortage;
        return;
    }
    std::cout << "You have enough resources to plant on " << max << " land.\n";
    const int numLand = askQuantity("How much land do you want to plant on? ");
    // max already combines land and workers, so this one comparison covers both.
    if (!quantityPasses(numLand, numLand <= max, canceled))
        return;
    // Plain int is enough here: numLand is at most available / 4, so the product cannot exceed
    // available.
    const int workersNeeded = 4 * numLand;
    const long long foodProvided = static_cast<long long>(foodPerArea) * numLand;
    std::cout << "Commit " << workersNeeded << " workers and " << numLand
              << " clear land to raise crops for " << foodProvided << " food? Y or N? ";
    if (!confirmed(canceled))
        return;
    std::cout << "Crops have been planted.\n";
    // The workers are moved to peopleFarm rather than used up, and the land likewise from
    // landClear to landFood, so each pair must change by the same amount.
    available -= workersNeeded;
    addTo(peopleFarm, workersNeeded);
    landClear -= numLand;
    addTo(landFood, numLand);
    // Any nonzero value closes the gate above to another planting order.
    plantCounter = 2;
}

namespace {

// The size of a survey party is checked in this order, and the player is told
// what stands in the way.
bool partyPasses(int numWorkers, int workersMin, int available, long long foodNeeded, int resFood) {
    // Only the first obstacle is reported. Zero or less has to come first, or a player backing out
    // would be told that the party is too small.
    if (numWorkers <= 0)
        std::cout << "The surveying expedition has been canceled.\n";
    else if (numWorkers < workersMin)
        std::cout << "A survey party needs at least " << workersMin << " workers.\n";
    else if (numWorkers > available)
        std::cout << "You have only " << available << " workers available.\n";
    else if (foodNeeded > resFood)
        std::cout << "You do not have enough food for " << numWorkers << " surveyors.\n";
    else
        return true;
    return false;
}

} // namespace

void survey(int &exploreCounter, int &peopleExplore, int &available, int &resFood, int toolLevel,
            int landTotal, int people) {
    std::cout << "\nSURVEY\n\n";
    std::cout << "You currently have " << landTotal << " total land.\n";
    if (exploreCounter != 0) {
        std::cout << "There is already a survey party exploring.\n";
        return;
    }
    // More land takes longer to survey; more people shorten the trip.
    const int workersMin = landTotal / 10;
    // With 200 land and 60 people this is 20 - 5 = 15 turns.
    int counter = landTotal / 10 - people / 12;
    if (counter <= 0)
        counter = landTotal / 15;
    // Better tools make a surveyor cheaper to feed: 10 food at level 1, and 1 food at level 10,
    // where experiment stops raising the level.
    const int foodPerSurveyor = 11 - toolLevel;
    // Stops early when even the smallest party could not be fed. Whether there are enough workers
    // for it is left to partyPasses, once a number has been given.
    if (static_cast<long long>(foodPerSurveyor) * workersMin > resFood) {
        std::cout << "Not enough food.\n";
        return;
    }
    std::cout << "To survey new territory, you need at least " << workersMin << " workers.\n";
    std::cout << "In addition, each surveyor will require " << foodPerSurveyor << " food.\n";
    std::cout << "The surveying will take " << counter << " turns.\n";
    const int numWorkers = askQuantity("How many workers will you send out in the survey party? ");
    // Worked out before the number is checked, hence the wide type; partyPasses then holds it to
    // resFood, which lets the cast to int below keep its value.
    const long long foodNeeded = static_cast<long long>(foodPerSurveyor) * numWorkers;
    if (!partyPasses(numWorkers, workersMin, available, foodNeeded, resFood))
        return;
    std::cout << "Commit " << numWorkers << " workers and " << foodNeeded
              << " food to a survey party for " << counter << " turns? Y or N? ";
    if (!confirmed("The surveying expedition has been canceled.\n"))
        return;
    exploreCounter = counter;
    // Assigned rather than added, which is right only because the gate on exploreCounter lets one
    // party out at a time.
    peopleExplore = numWorkers;
    available -= numWorkers;
    resFood -= static_cast<int>(foodNeeded);
    std::cout << "The surveying party has left.\n";
}

namespace {

// The menu line of a bargain: "1. 1 Crystal   =   250 Food".
void printBargainTerms(int number, const Bargain &bargain) {
    // The name must not be empty, as substr(1) throws on an empty string. The first letter goes
    // through unsigned char because toupper is undefined for negative char values.
    const std::string goods = bargain.goods;
    std::cout << number << ". 1 Crystal   =   " << bargain.rate << ' '
              << static_cast<char>(std::toupper(static_cast<unsigned char>(goods[0])))
              << goods.substr(1) << '\n';
}

// A refused offer leaves the trade slot free.
void cancelDeal(int &bargain, int &numCrystals, const char *why) {
    bargain = 0;
    numCrystals = 0;
    std::cout << why;
}

} // namespace

void trade(int &resCrystal, int &bargain, int &numCrystals) {
    const char *canceled = "The deal has been canceled.\n";
    std::cout << "\nTRADE\n\n";
    // A nonzero bargain marks the trade slot as taken, which is why each refusal below must set it
    // back to 0.
    if (bargain != 0) {
        std::cout << "There is already a message on its way to the next village.\n";
        return;
    }
    if (resCrystal <= 0) {
        std::cout << "You have no crystal to trade.\n";
        return;
    }
    // The player's numbers start at 1 and the table at 0, hence the - 1 here and again where the
    // chosen bargain is looked up.
    for (int number = 1; number <= bargainCount; ++number)
        printBargainTerms(number, bargains[number - 1]);
    std::cout << '\n';
    std::cout << "These are the next village's terms for trading.\n";
    std::cout << "You can trade up to " << resCrystal << " crystal.\n";
    std::cout << "What would you like to trade your crystal for?\n";
    std::cout << "Enter the number of the bargain you'd like to make: ";
    // Unlike the quantities of the other commands, this answer and the next go straight into the
    // game's state before they are checked. A return that left them there would block later trades
    // with a deal nobody made.
    bargain = readNumber();
    // Has to come before the table lookup below, which uses the number as an index.
    if (!isBargain(bargain)) {
        cancelDeal(bargain, numCrystals, canceled);
        return;
    }
    std::cout << "How many crystals do you want to trade? ";
    numCrystals = readNumber();
    if (numCrystals <= 0 || numCrystals > resCrystal) {
        // The message is chosen from numCrystals before the call begins, so it still sees the
        // player's answer although cancelDeal then sets that variable to 0.
        cancelDeal(bargain, numCrystals, numCrystals <= 0 ? canceled : shortage);
        return;
    }
    const Bargain &chosen = bargains[bargain - 1];
    std::cout << "Will you commit to trading " << numCrystals << " crystal for "
              << static_cast<long long>(chosen.rate) * numCrystals << ' ' << chosen.goods
              << "? Y or N? ";
    if (!confirmed(canceled)) {
        // Reset by hand because confirmed has already printed the cancellation, which cancelDeal
        // would print again.
        bargain = 0;
        numCrystals = 0;
        return;
    }
    // bargain and numCrystals keep their values from here on: they are the record of the deal
    // under way.
    std::cout << "A message has been sent to the next village.\n";
    // The crystal leaves at once; the goods arrive at the start of next turn.
    resCrystal -= numCrystals;
}
