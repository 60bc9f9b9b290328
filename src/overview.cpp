// The resource overview: three lines of land, people and supplies whose
// numbers stand in the same five columns.
#include "game.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>

namespace {

// Each line is put together in a buffer and printed whole, which leaves no
// field width or other formatting state behind on the output stream.
const int lineSize = 160; // room for every label and five numbers of any size

// Appends a label, then the number right-aligned in a field of the width.
char *putField(char *at, const char *label, int number, int width) {
    at = std::copy(label, label + std::strlen(label), at);
    char digits[12];
    const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad)
        *at++ = ' ';
    return std::copy(static_cast<const char *>(digits), end, at);
}

void printLine(const char *line, char *end) {
    *end++ = '\n';
    std::cout.write(line, end - line);
}

} // namespace

// Shows the land line, and also brings the stored total land up to date: it is
// the only place the total is worked out once the game has begun. The total
// is kept as it was last shown, so the goal check and the score of a turn,
// which run before the turn's overview, see the previous turn's total, and the
// mine and survey commands see the total the player has just been shown.
void showLand(int landHouses, int landClear, int landForest, int landFood, int &landTotal) {
    landTotal = clampToInt(static_cast<long long>(landClear) + landHouses + landForest + landFood);
    char line[lineSize];
    char *at = putField(line, "LAND    : Total", landTotal, 5);
    at = putField(at, "  Houses", landHouses, 5);
    at = putField(at, "  Clear", landClear, 6);
    at = putField(at, "  Forest", landForest, 7);
    printLine(line, putField(at, "  Crops", landFood, 10));
}

void showPeople(int people, int maxPeople, int peopleExplore, int peopleFarm, int available) {
    char line[lineSize];
    char *at = putField(line, "PEOPLE  : Total", people, 5);
    at = putField(at, "  Maximum", maxPeople, 4);
    at = putField(at, "  Farming", peopleFarm, 4);
    at = putField(at, "  Surveying", peopleExplore, 4);
    printLine(line, putField(at, "  Available", available, 6));
}

void showMaterials(int resFood, int resWood, int resOre, int resCrystal, int toolLevel) {
    char line[lineSize];
    char *at = putField(line, "SUPPLIES: Food", resFood, 6);
    at = putField(at, "  Wood", resWood, 7);
    at = putField(at, "  Ore", resOre, 8);
    at = putField(at, "  Crystal", resCrystal, 6);
    printLine(line, putField(at, "  Tool Level", toolLevel, 5));
}

// The three lines in their order, as the turn and the V command show them.
void showOverview(int landHouses, int landClear, int landForest, int landFood, int &landTotal,
                  int people, int maxPeople, int peopleExplore, int peopleFarm, int available,
                  int resFood, int resWood, int resOre, int resCrystal, int toolLevel) {
    showLand(landHouses, landClear, landForest, landFood, landTotal);
    showPeople(people, maxPeople, peopleExplore, peopleFarm, available);
    showMaterials(resFood, resWood, resOre, resCrystal, toolLevel);
}
