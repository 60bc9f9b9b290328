// Runs the real game binary, with its clock fixed so that a game repeats.
#ifndef TARNHOLD_TESTS_GAME_RUNNER_H
#define TARNHOLD_TESTS_GAME_RUNNER_H

#include "fixed_clock.h"

#include <string>
#include <sys/types.h>
#include <vector>

constexpr long defaultClock = FIXED_CLOCK_DEFAULT;

// The game as built, which every test plays unless it names another build.
constexpr const char *gameBinary = TARNHOLD_BINARY;

// How long a game may take before it counts as hung. Every game here ends in
// a fraction of a second; the limit is far above that so that only a real
// hang reaches it, even on a busy machine or under the sanitizers.
double hangLimit();

struct GameRun {
    std::string output;
    int exitStatus = -1; // -1 when the game did not exit by itself
    bool hung = false;   // still running at the time limit, and killed
    double timeLimit = 0;
};

// What a test says of a run that hung: "hung: did not end within 30 s".
std::string hangMessage(const GameRun &run);

// Feeds the whole input at once, closes it, and collects everything printed.
GameRun runGame(const std::string &input, long clockSeconds = defaultClock,
                double timeLimit = hangLimit(), const std::string &game = gameBinary);

// A game on the other end of two pipes, answered prompt by prompt, as an
// agent or a script would play it.
class LiveGame {
  public:
    explicit LiveGame(long clockSeconds = defaultClock);
    ~LiveGame();
    LiveGame(const LiveGame &) = delete;
    LiveGame &operator=(const LiveGame &) = delete;

    // Waits until the output stops at a prompt and returns what came since
    // the last call; empty when the game stopped without one or went quiet
    // for the whole time limit (then hung() is true).
    std::string untilPrompt(double timeLimit = hangLimit());
    void send(const std::string &text);
    void closeInput();
    // Closes the input and waits for the game to end: its exit status, or
    // -1 when it did not end by itself within the limit (then hung() is
    // true and the game has been killed).
    int wait(double timeLimit = hangLimit());
    const std::string &transcript() const {
        return all_;
    }
    bool hung() const {
        return hung_;
    }

  private:
    // Reads once what the game has written, waiting until the time given at
    // most: false once its output has ended, or the time is up (hung).
    bool readOnce(double end);

    pid_t pid_ = -1;
    int toGame_ = -1;
    int fromGame_ = -1;
    bool hung_ = false;
    std::string all_;
    std::string::size_type seen_ = 0;
};

// The prompts the tests wait for, read from tests/prompts.txt.
struct NamedPrompt {
    std::string name;
    std::string text;
};
const std::vector<NamedPrompt> &allPrompts();

// A prompt's text by its name there; a name not there stops the tests.
const std::string &prompt(const std::string &name);

// The name of the prompt the output ends with, or "" when it ends with none.
std::string promptAtEnd(const std::string &output);

// Whether the output ends with a prompt, one that the game leaves the cursor on.
bool endsAtPrompt(const std::string &output);

bool endsWith(const std::string &text, const std::string &end);

// The first clock from defaultClock on whose first goal is of the given kind:
// the game draws the kind as its first rand() % 5 + 1.
long clockForFirstGoal(int kind);

#endif
