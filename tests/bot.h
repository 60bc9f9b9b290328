// A simple player for whole-game tests: it answers every prompt of a live
// game from what the game has just shown, the way a script or agent would.
#ifndef TARNHOLD_TESTS_BOT_H
#define TARNHOLD_TESTS_BOT_H

#include "game_runner.h"

#include <string>
#include <vector>

struct BotGame {
    std::string transcript; // everything the game printed
    std::string typed;      // everything the bot typed, in order
    // For each line typed, how much of the transcript the game had printed
    // when the bot typed it: the transcript up to there ends at the prompt
    // that the line answers.
    std::vector<std::size_t> answered;
    int exitStatus = -1;
    bool hung = false; // went quiet without a prompt for the whole time limit
};

// Plays mode 1 (goal-based) or 2 (score) until the game ends, until a turn
// past maxTurns begins, or until stopAt appears in the output; then closes
// the input. The village is named villageName; every turn ends with
// minesPerTurn mining orders of one worker each, while workers last.
BotGame playBot(int mode, long clockSeconds, int maxTurns, const std::string &stopAt = "",
                const std::string &villageName = "riverbend", int minesPerTurn = 40);

#endif
