// TARNHOLD: every function of the game, by the file that holds it.
// All game state lives in main (newStrat.cpp); the functions receive what they
// only read by value and what they change by reference, but where the game's
// signatures have it otherwise: a text they only read comes through a const
// reference (printNewsHeader, tellResult), and getPeople takes peopleFarm by
// reference and leaves it as it is.
#ifndef TARNHOLD_GAME_H
#define TARNHOLD_GAME_H

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>

// What the numbers of the game's state stand for. The state stays plain int,
// as main holds it; these name its values.

// The play mode, chosen once at the start (the player types one more).
constexpr int goalBasedMode = 0; // three levels of goals, then free play
constexpr int scoreMode = 1;     // the best city in 100 turns

// The season of a turn; four turns make a year, which begins in spring.
constexpr int spring = 0;
constexpr int summer = 1;
constexpr int autumn = 2;
constexpr int winter = 3;

// The kind of the current goal (goalNum): the five the ladder draws from,
// then free play, whose goal is never met.
constexpr int populationGoal = 1;
constexpr int landGoal = 2;
constexpr int toolGoal = 3;
constexpr int crystalGoal = 4;
constexpr int cropsGoal = 5;
constexpr int freePlay = 6;

// The ladder's levels (goalLevel) run from 1 to the highest; free play comes
// after it.
constexpr int highestGoalLevel = 3;
constexpr int freePlayLevel = 4;

// The console (console.cpp). Every read of the game goes through these.
void useConsoleStreams();
int readNumber();
void discardChar();
void waitForEnter(char &ch);
char readLetter();
char readConfirmation();
std::string readName();
bool inputEnded();
[[noreturn]] void endOfInput();
void pressAnyKey();
// Where the game stands, for the page; they print nothing.
void tellTurn(int turn);
void tellResult(int mode, int turns, int people, int score, int goalLevel,
                const std::string &cityName);

// The game driver (newStrat.cpp).
void printBanner();
void chooseMode(int &mode);
void printGameOverview();
void printTurnHeader(int turns, int season, int year);
void printNewsHeader(int mode, int goalLevel, int people, const std::string &cityName);
void printSeasonNews(int season);
void scorePromotions(int people, bool (&scoreTownSize)[3], std::string &cityName);
void showGoal(int &goalNum, int &goalLevel, std::string &goalDescription, bool &goal,
              std::string &cityName, int people, int landTotal, int toolLevel, int resCrystal,
              int landFood);
void showStatus(int people, int landHouses, int landTotal, int resFood, int resWood, int resOre,
                int resCrystal, int toolLevel, int &score, int &turnsLeft);
void printCommandMenu();
void advanceCalendar(int &turns, int &season, int &year);
void printGameOver(int turns);
void printFinalScoreReport(int people, int landHouses, int landTotal, int resFood, int resWood,
                           int resOre, int resCrystal, int toolLevel, int &score);

// Turn events (turn_events.cpp), in the order a turn runs them.
void doPlantCounter(int &plantCounter, int &peopleFarm, int toolLevel, int &landFood, int &resFood,
                    int &landClear);
void doExploreCounter(int &exploreCounter, int &peopleExplore, int &landClear, int &landForest);
void doTrade(int &bargain, int &resFood, int &resWood, int &resOre, int &numCrystals);
void getPeople(int &people, int &maxPeople, int peopleExplore, int &peopleFarm, int toolLevel,
               int &resFood, int landHouses, int &noFoodTurns);
void getAvailablePeople(int people, int peopleExplore, int peopleFarm, int &available);

// Goals and scoring (goals.cpp).
void goalCheck(int goalNum, int goalLevel, bool &goal, int people, int landTotal, int toolLevel,
               int resCrystal, int landFood);
void setGoal(int &goalNum, int &goalLevel, std::string &goalDescription, bool &goal,
             std::string &cityName);
void settlementGrows(int mode, int size, std::string &cityName);
long long landScore(int landTotal, int landHouses);
long long resourceScore(int resFood, int resWood, int resOre, int resCrystal);
long long toolsBonus(int toolLevel);
void calcScore(int people, int landHouses, int landTotal, int resFood, int resWood, int resOre,
               int resCrystal, int toolLevel, int &score);

// Worker commands (commands.cpp).
void build(int &resWood, int toolLevel, int &landClear, int &landHouses, int &available);
void clear(int &available, int &resWood, int toolLevel, int &landClear, int &landForest);
void experiment(int &nextToolLev, int &toolLevel, int &available, int &resOre);
void hunt(int landForest, int toolLevel, int &resFood, int &available, int season);
void mine(int landTotal, int toolLevel, int &resOre, int &resCrystal, int &available);
void plant(int &landClear, int &landFood, int toolLevel, int &available, int &plantCounter,
           int &peopleFarm, int season);
void survey(int &exploreCounter, int &peopleExplore, int &available, int &resFood, int toolLevel,
            int landTotal, int people);
void trade(int &resCrystal, int &bargain, int &numCrystals);

// Resource overview (overview.cpp).
void showLand(int landHouses, int landClear, int landForest, int landFood, int &landTotal);
void showPeople(int people, int maxPeople, int peopleExplore, int peopleFarm, int available);
void showMaterials(int resFood, int resWood, int resOre, int resCrystal, int toolLevel);
void showOverview(int landHouses, int landClear, int landForest, int landFood, int &landTotal,
                  int people, int maxPeople, int peopleExplore, int peopleFarm, int available,
                  int resFood, int resWood, int resOre, int resCrystal, int toolLevel);

// Rules that several parts of the game share, each in one place.

// The food one area of crops yields at harvest.
inline int cropYieldPerArea(int toolLevel) {
    return 5 * toolLevel + 70;
}

// The people one house holds.
inline int peoplePerHouse(int toolLevel) {
    return toolLevel + 5;
}

// The settlement's size, smallest first, in either mode.
constexpr int newSettlement = 0;
constexpr int village = 1;
constexpr int town = 2;
constexpr int city = 3;

// What the news header calls each size (a new settlement has no name yet,
// the others follow the name), and the news of growing to it.
struct SettlementSize {
    const char *title;
    const char *grown;
};
inline constexpr SettlementSize settlementSizes[] = {
    {"NEW SETTLEMENT", ""},
    {"VILLAGE", "Your settlement is now a village!\n"},
    {"TOWN", "Your village is now a town!\n"},
    {"CITY", "Your town is now a city!\n"},
};

// A settlement of more people than these is a village, a town, a city.
inline constexpr int sizeThresholds[3] = {99, 199, 399};

// Score mode sizes the settlement by its people, down as well as up.
inline int sizeByPeople(int people) {
    int size = newSettlement;
    while (size < city && people > sizeThresholds[size])
        ++size;
    return size;
}

// Goal-based mode by the goal level alone: a new settlement at the first
// level, one size more for each level reached, a city in free play.
inline int sizeByGoalLevel(int goalLevel) {
    return std::clamp(goalLevel - 1, newSettlement, city);
}

// The next village's bargains, numbered 1 to 3 as the trade menu shows them:
// what one crystal buys, and of which goods. The menu, the confirmation and
// the delivery at the next turn's start all read this one table.
struct Bargain {
    int rate;
    const char *goods;
};
inline constexpr Bargain bargains[] = {{250, "food"}, {100, "wood"}, {50, "ore"}};

inline constexpr int bargainCount = static_cast<int>(std::size(bargains));

// Whether the number the player typed names a bargain.
inline bool isBargain(int number) {
    return number >= 1 && number <= bargainCount;
}

// Counts are ints; sums and products are worked out in long long and stored
// back through these, so that no amount, however large, wraps around.
inline int clampToInt(long long value) {
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

inline void addTo(int &stock, long long amount) {
    stock = clampToInt(stock + amount);
}

#endif
