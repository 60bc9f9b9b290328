// The resource overview: three lines of land, people and supplies whose
// numbers stand in the same five columns.
#include "game.h"

#include <iomanip>
#include <iostream>

// The only place the total land is worked out once the game has begun.
void showLand(int landHouses, int landClear, int landForest, int landFood, int &landTotal) {
    landTotal = clampToInt(static_cast<long long>(landClear) + landHouses + landForest + landFood);
    std::cout << "LAND    : Total" << std::setw(5) << landTotal << "  Houses" << std::setw(5)
              << landHouses << "  Clear" << std::setw(6) << landClear << "  Forest" << std::setw(7)
              << landForest << "  Crops" << std::setw(10) << landFood << '\n';
}

void showPeople(int people, int maxPeople, int peopleExplore, int peopleFarm, int available) {
    std::cout << "PEOPLE  : Total" << std::setw(5) << people << "  Maximum" << std::setw(4)
              << maxPeople << "  Farming" << std::setw(4) << peopleFarm << "  Surveying"
              << std::setw(4) << peopleExplore << "  Available" << std::setw(6) << available
              << '\n';
}

void showMaterials(int resFood, int resWood, int resOre, int resCrystal, int toolLevel) {
    std::cout << "SUPPLIES: Food" << std::setw(6) << resFood << "  Wood" << std::setw(7) << resWood
              << "  Ore" << std::setw(8) << resOre << "  Crystal" << std::setw(6) << resCrystal
              << "  Tool Level" << std::setw(5) << toolLevel << '\n';
}
