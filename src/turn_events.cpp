// What happens at the start of every turn but the first: the crops grow and
// are harvested, the survey party comes home, traded goods arrive, and the
// people grow, eat or starve. Then the workers of the turn are counted.
#include "game.h"

#include <cstdlib>
#include <iostream>

void doPlantCounter(int &plantCounter, int &peopleFarm, int toolLevel, int &landFood, int &resFood,
                    int &landClear) {
    // The yield follows the tools of today, not those of the planting.
    const long long cropFood = static_cast<long long>(landFood) * cropYieldPerArea(toolLevel);
    if (plantCounter <= 0)
        return;
    --plantCounter;
    if (plantCounter != 0) {
        std::cout << "Crops will be harvested next season, providing " << cropFood << " food.\n";
        return;
    }
    addTo(resFood, cropFood);
    addTo(landClear, landFood);
    landFood = 0;
    peopleFarm = 0;
    std::cout << "Crops have been harvested, yielding " << cropFood << " food.\n";
    std::cout << "All crop lands have been returned to clear land.\n";
}

void doExploreCounter(int &exploreCounter, int &peopleExplore, int &landClear, int &landForest) {
    if (exploreCounter <= 0)
        return;
    --exploreCounter;
    if (exploreCounter != 0) {
        std::cout << "Surveyors will return in " << exploreCounter << " turns.\n";
        return;
    }
    // A party has at least two surveyors, so it always finds at least one area,
    // and at least one area of every find is forest.
    const long long newLand = std::rand() % peopleExplore + peopleExplore / 2;
    std::cout << "Surveyors have returned, reporting " << newLand << " areas of useful land.\n";
    const long long forest = std::rand() % newLand + 1;
    std::cout << forest << " areas are forested and " << newLand - forest
              << " areas are already cleared.\n";
    addTo(landForest, forest);
    addTo(landClear, newLand - forest);
    peopleExplore = 0;
}

void doTrade(int &bargain, int &resFood, int &resWood, int &resOre, int &numCrystals) {
    // A number that names no bargain only held the slot: nothing comes.
    if (isBargain(bargain)) {
        const Bargain &delivered = bargains[bargain - 1];
        // In the order of the bargains: food, wood, ore.
        int *stocks[bargainCount] = {&resFood, &resWood, &resOre};
        const long long goods = static_cast<long long>(delivered.rate) * numCrystals;
        std::cout << "A group has come from the next village with " << goods << ' '
                  << delivered.goods << ", fulfilling the bargain.\n";
        addTo(*stocks[bargain - 1], goods);
        numCrystals = 0;
    }
    bargain = 0;
}

namespace {

// The one line that tells how the population changed; growth beyond the
// houses is cut back to what they hold.
void reportPopulation(int &people, int maxPeople, int oldPeople) {
    if (people > oldPeople) {
        if (people < maxPeople) {
            std::cout << "The population has increased by " << people - oldPeople << ".\n";
        } else {
            people = maxPeople;
            if (people != oldPeople) {
                std::cout << "The population has increased by " << people - oldPeople << ".\n";
                std::cout << "There is a shortage of housing.\n";
            } else {
                std::cout << "The population has not increased.\n";
            }
        }
    } else if (people == oldPeople) {
        std::cout << "The population has not increased.\n";
    } else {
        std::cout << "The population has decreased by " << oldPeople - people << ".\n";
    }
}

} // namespace

void getPeople(int &people, int &maxPeople, int peopleExplore, int & /*peopleFarm*/, int toolLevel,
               int &resFood, int landHouses, int &noFoodTurns) {
    maxPeople = clampToInt(static_cast<long long>(peoplePerHouse(toolLevel)) * landHouses);
    const int oldPeople = people;
    addTo(people, std::rand() % (7 * toolLevel));

    if (resFood == 0)
        ++noFoodTurns;
    else if (resFood > 0 && noFoodTurns > 0)
        noFoodTurns = 0;

    // The survey party is away: it neither counts toward a shortage nor toward
    // a small settlement, but it does eat when the people have their meal.
    const long long atHome = static_cast<long long>(people) - peopleExplore;
    if (resFood < atHome && atHome > 5) {
        // A famine takes a half, a third or a quarter of the people.
        const int divisor = std::rand() % 3 + 2;
        people -= people / divisor;
        resFood = 0;
    } else if (atHome <= 5) {
        // Too few to keep the settlement going; it never drops below nobody.
        people = people > 2 ? people - 2 : 0;
    } else {
        resFood -= people;
    }
    if (noFoodTurns > 5)
        people = 0;

    reportPopulation(people, maxPeople, oldPeople);
    if (people == maxPeople)
        std::cout << "The houses are full.\n";
    if (resFood == 0)
        std::cout << "You have no food to feed your people.\n";
    else if (resFood < people)
        std::cout << "There is a shortage of food.\n";
}

void getAvailablePeople(int people, int peopleExplore, int peopleFarm, int &available) {
    const long long workers =
        static_cast<long long>(people / 2 + people / 10) - peopleExplore - peopleFarm;
    available = workers < 0 ? 0 : static_cast<int>(workers);
}
