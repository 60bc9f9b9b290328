// TARNHOLD: lead a settlement of ten people through the seasons and make it a
// city. main owns the whole game state and runs the set-up, the turns with
// their news and commands, and the end of the game.
#include "game.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

void printBanner() {
    std::cout << ">>TARNHOLD\n";
    std::cout << "> Final Release Version 1\n\n";
    std::cout << "Welcome to TARNHOLD!\n\n";
}

// The player types the mode's number plus one; anything else asks again.
void chooseMode(int &mode) {
    std::cout << "Please choose your play mode.\n\n";
    std::cout << "1. GOAL-BASED MODE: Complete three levels of goals to win the game.\n";
    std::cout << "2. SCORE MODE: Make the best city you can in 100 turns, or 25 game-years.\n\n";
    std::cout << "Enter the number of the mode you'd like to play: ";
    // The subtraction is done in long long and clamped back, so the lowest int stays at INT_MIN
    // and is refused instead of wrapping round. Typing 1 gives 0, goal-based mode; typing 2 gives
    // 1, score mode; typing 0 gives -1 and asks again.
    mode = clampToInt(readNumber() - 1LL);
    while (mode != goalBasedMode && mode != scoreMode) {
        std::cout << "Please enter the number of the mode you'd like to play: ";
        mode = clampToInt(readNumber() - 1LL);
    }
    discardChar();
}

// The text repeats figures and rules held elsewhere, such as the 10 people main starts with, and
// has to be changed along with them.
void printGameOverview() {
    std::cout << "\nGAME OVERVIEW\n\n";
    std::cout << "You find yourself in charge of a small settlement of 10 people.\n";
    std::cout << "Each turn, you will have a number of workers at your command.\n";
    std::cout << "You also have many resources: food, wood, ore, and crystal.\n";
    std::cout << "Use your workers and resources wisely to accomplish your goal.\n\n";
    std::cout << "COMMANDS\n\n";
    std::cout << "Build houses to allow the population to increase.\n";
    std::cout << "Plant crops in the spring for harvest in autumn to feed your people.\n";
    std::cout << "Hunting also provides food, but game is scarce in the winter.\n";
    std::cout << "Mine to get crystal for trading and ore to increase your tool level.\n";
    std::cout << "Trade crystal with a nearby village to get resources.\n";
    std::cout << "Experiment to increase your tool level and increase your workers' efficiency.\n";
    std::cout << "Clear your land for building and planting or Survey to gain more territory.\n\n";
    std::cout << "BASIC STRATEGY\n\n";
    std::cout << "Pay attention to the NEWS display, which displays important reports each turn.\n";
    std::cout << "The season changes every turn, which affects crops and hunting.\n";
    std::cout << "Use extra workers to mine or hunt at the end of each turn.\n";
    std::cout << "Plant crops in the spring to ensure you have food through the winter.\n\n";
}

// Here turns is the number of turns already finished, so the first turn arrives as 0 and shows as
// 1. The season indexes the array directly and must stay within 0 to 3, which advanceCalendar
// ensures by wrapping after winter.
void printTurnHeader(int turns, int season, int year) {
    // From spring to winter.
    const char *const seasonNames[] = {"SPRING, YEAR ", "SUMMER, YEAR ", "AUTUMN, YEAR ",
                                       "WINTER, YEAR "};
    std::cout << "\n>>TURN " << turns + 1LL << " : " << seasonNames[season] << year << "\n\n";
}

// In goal-based mode the size follows the level and ignores the people: level 2 is a village even
// with 10 people. In score mode it follows the people both ways, so 100 people make a village and
// a fall to 99 makes a new settlement again.
void printNewsHeader(int mode, int goalLevel, int people, const std::string &cityName) {
    const int size = mode == goalBasedMode ? sizeByGoalLevel(goalLevel) : sizeByPeople(people);
    std::cout << ">NEWS OF ";
    if (size == newSettlement)
        std::cout << settlementSizes[size].title;
    else
        std::cout << cityName << ' ' << settlementSizes[size].title;
    std::cout << "\n\n";
}

void printSeasonNews(int season) {
    switch (season) {
    case spring:
        std::cout << "A new year has begun.\n";
        std::cout << "The season is spring. It is the time to plant crops.\n";
        break;
    case summer:
        std::cout << "The season is summer. Game is plentiful in the forests.\n";
        break;
    case autumn:
        std::cout << "The season is autumn. It is the time to prepare for winter.\n";
        break;
    default: // winter
        std::cout << "The season is winter. Game is scarce in the forests.\n";
        break;
    }
}

// Score mode promotes the settlement once at each size, element 0 the
// village; all those due come in one turn, village first.
void scorePromotions(int people, bool (&scoreTownSize)[3], std::string &cityName) {
    // With 250 people and no flag set, sizeByPeople gives 2, so the village and then the town are
    // announced in this one call, and the city is left for later.
    for (int size = village; size <= city; ++size) {
        // Sizes run from village, 1, to city, 3; taking village off maps them to elements 0 to 2.
        bool &promoted = scoreTownSize[size - village];
        // The flag stays set when the people fall again, so growing back past a threshold neither
        // repeats the news nor asks for the name a second time.
        if (sizeByPeople(people) >= size && !promoted) {
            settlementGrows(scoreMode, size, cityName);
            promoted = true;
        }
    }
}

// Shows the goal, and also moves the ladder on: it checks the goal against the
// settlement and, when it is met, draws the next one, which may found and name
// the village or grow it to a town or city. The check belongs to the showing
// because each turn's goal line must tell the goal as it stands after this
// turn's events, and nothing else in the turn looks at the goal.
void showGoal(int &goalNum, int &goalLevel, std::string &goalDescription, bool &goal,
              std::string &cityName, int people, int landTotal, int toolLevel, int resCrystal,
              int landFood) {
    std::cout << "\n>GOAL\n\n";
    // goalCheck can only raise the flag; setGoal acts on it and lowers it, so the check has to
    // come first. With a level 1 population goal, 100 people pass the threshold of 99, and setGoal
    // moves to level 2, draws a new kind and names the village. One call climbs one level at most:
    // a new goal that is already met waits for the next turn's check.
    goalCheck(goalNum, goalLevel, goal, people, landTotal, toolLevel, resCrystal, landFood);
    setGoal(goalNum, goalLevel, goalDescription, goal, cityName);
    // In free play goalCheck returns at once, so the level stays at 4 and the same text is shown
    // each turn.
    std::cout << "Level " << goalLevel << ": Your goal is" << goalDescription << ".\n";
}

// Shows the score-mode status, and also counts the turn off: it works out the
// score afresh and takes one from the turns left. It runs once at the start
// of every score-mode turn, so it is the turn's one clock: the game ends when
// the count it keeps reaches zero.
void showStatus(int people, int landHouses, int landTotal, int resFood, int resWood, int resOre,
                int resCrystal, int toolLevel, int &score, int &turnsLeft) {
    std::cout << "\n>STATUS\n\n";
    // On the first turn this gives 68: 10 people, 28 for land (25 in total plus 3 houses), 20 for
    // resources (100 / 10 food plus 50 / 5 wood) and 10 for tool level 1.
    calcScore(people, landHouses, landTotal, resFood, resWood, resOre, resCrystal, toolLevel,
              score);
    // Counting down before the test means the first turn shows 99 remaining and the hundredth
    // shows the final turn, which is still played in full before main's loop tests the count.
    --turnsLeft;
    if (turnsLeft == 0)
        std::cout << "FINAL TURN!\n";
    else
        std::cout << "Turns Remaining: " << turnsLeft << '\n';
    std::cout << "Score: " << score << '\n';
}

// The letters here must match the cases of the switch in main, which accepts each in either case.
void printCommandMenu() {
    std::cout << "\n>COMMAND MENU\n\n";
    std::cout << "B: BUILD houses for your people to live in.\n";
    std::cout << "C: CLEAR more land to get wood and allow more houses and crops.\n";
    std::cout << "E: EXPERIMENT to raise tool level, increasing efficiency.\n";
    std::cout << "H: HUNT in forested areas to gather food for your people.\n";
    std::cout << "M: MINE for ore to build better tools and crystal to trade.\n";
    std::cout << "P: PLANT and raise crops to get food to feed your people.\n";
    std::cout << "S: SURVEY nearby land to increase your territory.\n";
    std::cout << "T: TRADE crystal with another village for more resources.\n";
    std::cout << "V: VIEW your current resources.\n";
    std::cout << "Z: END TURN\n";
}

// Turn 4 is winter of year 1; the step from it takes season to 4, which wraps to spring and starts
// year 2.
void advanceCalendar(int &turns, int &season, int &year) {
    ++turns;
    ++season;
    if (season > winter) {
        season = spring;
        ++year;
    }
}

// main calls this after advanceCalendar, so the heading carries the number of the turn that would
// have come next.
void printGameOver(int turns) {
    std::cout << "\n>>TURN " << turns + 1LL << "\n\n";
    std::cout << ">NEWS\n\n";
    std::cout << "Your population has fallen to zero. Game over.\n\n";
}

void printFinalScoreReport(int people, int landHouses, int landTotal, int resFood, int resWood,
                           int resOre, int resCrystal, int toolLevel, int &score) {
    std::cout << "FINAL SCORE REPORT\n\n";
    // The score is worked out again because the last turn's commands may have changed the stocks
    // since showStatus ran. The four parts printed below add up to it unless the sum had to be
    // clamped to an int.
    calcScore(people, landHouses, landTotal, resFood, resWood, resOre, resCrystal, toolLevel,
              score);
    // The 25 years are fixed text: they hold for main's 100 turns at four to a year.
    std::cout << "After 25 years of prosperous rule, you decide to retire.\n";
    std::cout << "You review your last report on the status of your city: \n\n";
    std::cout << "Population:     " << people << '\n';
    std::cout << "Land Score:     " << landScore(landTotal, landHouses) << '\n';
    std::cout << "Resource Score: " << resourceScore(resFood, resWood, resOre, resCrystal) << '\n';
    std::cout << "Tools Bonus:    " << toolsBonus(toolLevel) << '\n';
    std::cout << "FINAL SCORE:    " << score << "\n\n";
    std::cout << "A prosperous city indeed. Rest well, mighty ruler!\n\n";
}

// Each pass of the loop is one turn: news, events of earlier turns, goal or status, overview, then
// commands until Z. The state is held in locals and passed to each function, so the order of the
// calls decides which values a function sees.
int main() {
    // The input reads flush the output themselves, and only when they must
    // wait for the player.
    std::ios::sync_with_stdio(false);
    // By default cin is tied to cout, and a read from cin would flush cout first; untying it
    // leaves the flushing to the console's own reads.
    std::cin.tie(nullptr);
    useConsoleStreams();

    int people = 10;
    // This is 3 houses at peoplePerHouse(1) = 6 people each, written out by hand, so it has to
    // follow any change to the starting houses or tool level.
    int maxPeople = 18;
    int available = 0;
    int landHouses = 3;
    int landClear = 10;
    int landForest = 12;
    int landFood = 0;
    int landTotal = landClear + landHouses + landForest + landFood;
    int resWood = 50;
    int resOre = 0;
    int resFood = 100;
    int resCrystal = 0;
    int toolLevel = 1;
    int turns = 0;
    // A trade agreed during a turn is kept in these two until doTrade delivers it at the start of
    // the next.
    int bargain = 0;
    int numCrystals = 0;
    int plantCounter = 0;
    int exploreCounter = 0;
    int peopleExplore = 0;
    int peopleFarm = 0;
    int nextToolLev = 200;
    int noFoodTurns = 0;
    int goalNum = 0;
    // Level 0 means that no goal has been drawn yet; setGoal then draws the first one and sets the
    // level to 1.
    int goalLevel = 0;
    int year = 1;
    int score = 0;
    // Only showStatus counts this down, so in goal-based mode it stays at 100 and the game runs
    // until the people are gone.
    int turnsLeft = 100;
    char command = ' ';
    char ch = ' ';
    bool goal = false;
    bool scoreTownSize[3] = {false, false, false};
    std::string goalDescription;
    std::string cityName;
    int season = spring;
    int mode = goalBasedMode;

    // Seeding has to come before the first setGoal, which draws the goal with rand. The seed is in
    // whole seconds, so two games started within the same second draw from the same sequence.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    printBanner();
    chooseMode(mode);
    printGameOverview();
    std::cout << "Press enter to begin the game.";
    waitForEnter(ch);
    // This runs in score mode too, where the goal is never shown and the level stays at 1.
    setGoal(goalNum, goalLevel, goalDescription, goal, cityName);

    do {
        // Without this reset the Z that ended the last turn would still be here, and the command
        // loop would be skipped.
        command = ' ';
        tellTurn(turns + 1);
        printTurnHeader(turns, season, year);
        printNewsHeader(mode, goalLevel, people, cityName);
        printSeasonNews(season);
        if (mode == scoreMode)
            scorePromotions(people, scoreTownSize, cityName);
        // Nothing is under way on the first turn, so the starting stocks and people reach the
        // player unchanged.
        if (turns > 0) {
            doPlantCounter(plantCounter, peopleFarm, toolLevel, landFood, resFood, landClear);
            doExploreCounter(exploreCounter, peopleExplore, landClear, landForest);
            doTrade(bargain, resFood, resWood, resOre, numCrystals);
            // This comes after the harvest and the trade, which can both change resFood, so that
            // the people are reckoned with the food as it then stands. It is the one call that can
            // change people.
            getPeople(people, maxPeople, peopleExplore, peopleFarm, toolLevel, resFood, landHouses,
                      noFoodTurns);
        }
        // This stays outside the condition above because available starts at 0 and the first turn
        // needs its workers too. It must follow the events, which can change the three counts it
        // reads.
        getAvailablePeople(people, peopleExplore, peopleFarm, available);
        if (mode == goalBasedMode)
            showGoal(goalNum, goalLevel, goalDescription, goal, cityName, people, landTotal,
                     toolLevel, resCrystal, landFood);
        else
            showStatus(people, landHouses, landTotal, resFood, resWood, resOre, resCrystal,
                       toolLevel, score, turnsLeft);
        std::cout << "\n>RESOURCE OVERVIEW\n\n";
        showOverview(landHouses, landClear, landForest, landFood, landTotal, people, maxPeople,
                     peopleExplore, peopleFarm, available, resFood, resWood, resOre, resCrystal,
                     toolLevel);
        std::cout << "\nPress enter for command menu.";
        waitForEnter(ch);

        printCommandMenu();
        while (command != 'Z' && command != 'z') {
            // endOfInput does not return, so no further prompt is printed once the input has
            // ended.
            if (inputEnded())
                endOfInput();
            std::cout << "\n>ENTER COMMAND\n"
                         "\nThere are "
                      << available
                      << " workers available.\n"
                         "Please enter a command (Z to end turn, V to view resources): ";
            // The commands that use workers take available by reference, so the prompt shows the
            // new count on the next pass.
            command = readLetter();
            switch (command) {
            case 'B':
            case 'b':
                build(resWood, toolLevel, landClear, landHouses, available);
                break;
            case 'C':
            case 'c':
                clear(available, resWood, toolLevel, landClear, landForest);
                break;
            case 'E':
            case 'e':
                experiment(nextToolLev, toolLevel, available, resOre);
                break;
            case 'H':
            case 'h':
                hunt(landForest, toolLevel, resFood, available, season);
                break;
            case 'M':
            case 'm':
                mine(landTotal, toolLevel, resOre, resCrystal, available);
                break;
            case 'P':
            case 'p':
                plant(landClear, landFood, toolLevel, available, plantCounter, peopleFarm, season);
                break;
            case 'S':
            case 's':
                survey(exploreCounter, peopleExplore, available, resFood, toolLevel, landTotal,
                       people);
                break;
            case 'T':
            case 't':
                // trade is not handed available, so it costs no workers.
                trade(resCrystal, bargain, numCrystals);
                break;
            case 'V':
            case 'v':
                std::cout << "\nRESOURCE OVERVIEW\n\n";
                showOverview(landHouses, landClear, landForest, landFood, landTotal, people,
                             maxPeople, peopleExplore, peopleFarm, available, resFood, resWood,
                             resOre, resCrystal, toolLevel);
                break;
            // Z does nothing here and ends the loop through its condition; an unknown letter
            // simply brings the prompt back.
            default:
                break;
            }
        }
        std::cout << '\n';
        discardChar();
        // The calendar moves on after the last turn as well, so after the loop turns equals the
        // number of turns played, 100 for a full score game. When the people die out in a turn's
        // events, that turn still runs to its Z before the loop ends.
        advanceCalendar(turns, season, year);
    } while (people > 0 && turnsLeft > 0);

    if (people <= 0)
        printGameOver(turns);
    if (turnsLeft == 0)
        printFinalScoreReport(people, landHouses, landTotal, resFood, resWood, resOre, resCrystal,
                              toolLevel, score);
    // In goal-based mode score is still 0 here, since calcScore is reached only through showStatus
    // and the final report.
    tellResult(mode, turns, people, score, goalLevel, cityName);
    pressAnyKey();
    return 0;
}
