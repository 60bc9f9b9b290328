// The goal ladder of goal-based mode and the score of score mode, and the
// news of the settlement's growth, which both modes tell.
#include "game.h"

#include <cstdlib>
#include <iostream>

namespace {

// The kinds the ladder draws from, populationGoal to cropsGoal.
constexpr int ladderKinds = cropsGoal - populationGoal + 1;

// Levels 1 to 3 of each goal kind, met when the value tested is above these.
const int goalThresholds[ladderKinds][highestGoalLevel] = {
    {sizeThresholds[0], sizeThresholds[1], sizeThresholds[2]}, // population, as the sizes
    {74, 149, 299},                                            // total land
    {2, 5, 9},                                                 // tool level
    {4, 9, 19},                                                // crystal in store
    {24, 49, 99},                                              // land under crops at the same time
};

const char *const goalTexts[ladderKinds][highestGoalLevel] = {
    {" to raise the population to 100", " to raise the population to 200",
     " to raise the population to 400"},
    {" to acquire 75 total land", " to acquire 150 total land", " to acquire 300 total land"},
    {" to raise the tool level to 3", " to raise the tool level to 6",
     " to raise the tool level to 10"},
    {" to acquire 5 crystal", " to acquire 10 crystal", " to acquire 20 crystal"},
    {" to plant 25 land areas of crops simultaneously",
     " to plant 50 land areas of crops simultaneously",
     " to plant 100 land areas of crops simultaneously"},
};

int drawGoalKind() {
    return std::rand() % ladderKinds + populationGoal;
}

bool isLadderGoal(int goalNum, int goalLevel) {
    return goalNum >= populationGoal && goalNum <= cropsGoal && goalLevel >= 1 &&
           goalLevel <= highestGoalLevel;
}

// Score mode keeps the name as typed; goal-based mode in capitals, where only
// a to z change. Neither asks again: readName always yields a word, as the
// game is over at the end of input.
void nameVillage(int mode, std::string &cityName) {
    std::cout << "Please name your village: ";
    cityName = readName();
    if (mode == goalBasedMode)
        for (char &c : cityName)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    discardChar();
}

} // namespace

// Each mode grows the settlement its own way, by the people or by the goals,
// and both tell it alike; only a new village is named.
void settlementGrows(int mode, int size, std::string &cityName) {
    std::cout << settlementSizes[size].grown;
    if (size == village)
        nameVillage(mode, cityName);
}

void goalCheck(int goalNum, int goalLevel, bool &goal, int people, int landTotal, int toolLevel,
               int resCrystal, int landFood) {
    if (!isLadderGoal(goalNum, goalLevel))
        return;
    // In the order of the kinds, populationGoal first.
    const int tested[ladderKinds] = {people, landTotal, toolLevel, resCrystal, landFood};
    const int kind = goalNum - populationGoal;
    if (tested[kind] > goalThresholds[kind][goalLevel - 1])
        goal = true;
}

void setGoal(int &goalNum, int &goalLevel, std::string &goalDescription, bool &goal,
             std::string &cityName) {
    if (goalLevel == 0) {
        goalNum = drawGoalKind();
        goalLevel = 1;
    }
    if (goal && goalLevel < highestGoalLevel) {
        std::cout << "You've reached the goal! Congratulations! Try the next level.\n";
        goal = false;
        ++goalLevel;
        goalNum = drawGoalKind();
        settlementGrows(goalBasedMode, sizeByGoalLevel(goalLevel), cityName);
    } else if (goal && goalLevel == highestGoalLevel) {
        std::cout << "Congratulations! You have reached the highest goal!\n";
        goal = false;
        goalNum = freePlay;
        goalLevel = freePlayLevel;
        settlementGrows(goalBasedMode, sizeByGoalLevel(goalLevel), cityName);
        std::cout << "You are now in free play mode.\n";
    }
    if (goalNum == freePlay)
        goalDescription = " to create the best city possible";
    else if (isLadderGoal(goalNum, goalLevel))
        goalDescription = goalTexts[goalNum - populationGoal][goalLevel - 1];
}

long long landScore(int landTotal, int landHouses) {
    // Land under houses counts twice: as houses and inside the total.
    return static_cast<long long>(landTotal) + landHouses;
}

long long resourceScore(int resFood, int resWood, int resOre, int resCrystal) {
    // Each term is truncated on its own.
    return resFood / 10 + resWood / 5 + resOre / 5 + 2LL * resCrystal;
}

long long toolsBonus(int toolLevel) {
    return 10LL * toolLevel;
}

void calcScore(int people, int landHouses, int landTotal, int resFood, int resWood, int resOre,
               int resCrystal, int toolLevel, int &score) {
    score = clampToInt(people + landScore(landTotal, landHouses) +
                       resourceScore(resFood, resWood, resOre, resCrystal) + toolsBonus(toolLevel));
}
