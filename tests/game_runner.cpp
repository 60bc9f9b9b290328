/*
 * Runs the game as a child process under a fixed clock, with pipes for its input and output, and
 * reports what it printed and how it ended. runGame hands over a whole input and collects the
 * output in one go, while LiveGame holds a conversation in which untilPrompt and send take turns
 * until wait. Both start the child through startGame and measure their limits on a steady clock.
 * The prompts read from tests/prompts.txt tell LiveGame when the game has stopped to ask for
 * something.
 */
#include "game_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The game's environment: the caller's, with the clock at the given second.
std::vector<std::string> gameEnvironment(long clockSeconds) {
    std::vector<std::string> settings;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        const std::string name = setting.substr(0, setting.find('='));
        // An inherited FIXED_CLOCK_SECONDS would stand before the one added below, and getenv
        // could find the old value first.
        if (name != "LD_PRELOAD" && name != "FIXED_CLOCK_SECONDS")
            settings.push_back(setting);
    }
    settings.push_back("FIXED_CLOCK_SECONDS=" + std::to_string(clockSeconds));
    return settings;
}

// Returns the child's pid, or -1 with both descriptors untouched. On success the caller owns
// toGame and fromGame and must close them and reap the child.
pid_t startGame(long clockSeconds, const std::string &game, int &toGame, int &fromGame) {
    // Games run from several threads at once, and a child forked from a
    // threaded process may make only async-signal-safe calls until it execs:
    // its arguments and environment are made here, before the fork.
    std::vector<std::string> settings = gameEnvironment(clockSeconds);
    std::vector<char *> envp;
    // These pointers lead into settings, which must not change or go away before execve.
    for (std::string &setting : settings)
        envp.push_back(setting.data());
    envp.push_back(nullptr);
    char launcher[] = SOURCE_DIR "/tests/with_fixed_clock.sh";
    char library[] = FIXED_CLOCK;
    std::string gamePath = game;
    char *const argv[] = {launcher, library, gamePath.data(), nullptr};
    // Writing to a game that has ended then fails with EPIPE instead of killing the tests. The
    // setting holds for the whole process, and the game inherits it.
    signal(SIGPIPE, SIG_IGN);

    int in[2], out[2];
    // Close-on-exec, so that games started side by side hold no end of each
    // other's pipes and each sees its own end of input.
    if (pipe2(in, O_CLOEXEC) != 0)
        return -1;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The copies dup2 makes lack the close-on-exec flag, so they survive execve while the
        // original pipe ends close.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execve(launcher, argv, envp.data());
        // _exit skips the exit handlers and buffered output copied from the parent. A launcher
        // that can't be run therefore shows as exit status 127, not as a failed start.
        _exit(127);
    }
    // While the parent held out[1], reading fromGame would never report the end of the output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return -1;
    }
    toGame = in[1];
    fromGame = out[0];
    // A full pipe then gives EAGAIN instead of blocking, so runGame can go on draining output that
    // the game may be stuck writing. The game's own end stays blocking.
    fcntl(toGame, F_SETFL, O_NONBLOCK);
    return pid;
}

// Waits until the child has ended and frees its process entry. The result is -1 for a child that
// was killed here or died by a signal, otherwise its exit status.
int reap(pid_t pid, bool kill_) {
    if (kill_)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !kill_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

double hangLimit() {
    return TARNHOLD_HANG_SECONDS;
}

std::string hangMessage(const GameRun &run) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", run.timeLimit);
    return std::string("hung: did not end within ") + limit + " s";
}

bool endsWith(const std::string &text, const std::string &end) {
    // The size test comes first because the subtraction below would wrap around for a text shorter
    // than the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Tries clocks from the default upwards until the first draw fits: a draw of 12 gives 12 % 5 + 1 =
// 3. The kind must be 1 to 5, or no clock fits. This holds for the game only while it seeds from
// time() and makes this draw first, and it reseeds the caller's generator.
long clockForFirstGoal(int kind) {
    for (long clock = defaultClock;; ++clock) {
        std::srand(static_cast<unsigned>(clock));
        if (std::rand() % 5 + 1 == kind)
            return clock;
    }
}

const std::vector<NamedPrompt> &allPrompts() {
    // Read once, on first use; the language makes this initialization safe when several threads
    // arrive together.
    static const std::vector<NamedPrompt> table = [] {
        std::vector<NamedPrompt> read;
        std::ifstream file(SOURCE_DIR "/tests/prompts.txt");
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(" \"");
            if (line.empty() || line[0] == '#' || blank == std::string::npos || line.back() != '"')
                continue;
            // For the line ask "Go? " the blank is at 3 and the size is 10, so the text starts at
            // 5 and has 10 - 3 - 3 = 4 characters, its closing space included.
            read.push_back(
                {line.substr(0, blank), line.substr(blank + 2, line.size() - blank - 3)});
        }
        if (read.empty()) {
            std::fprintf(stderr, "no prompts in %s\n", SOURCE_DIR "/tests/prompts.txt");
            std::abort();
        }
        return read;
    }();
    return table;
}

const std::string &prompt(const std::string &name) {
    for (const NamedPrompt &entry : allPrompts())
        if (entry.name == name)
            return entry.text;
    std::fprintf(stderr, "no prompt named %s in tests/prompts.txt\n", name.c_str());
    std::abort();
}

// The first match in file order wins, so a prompt that ends with another one's text must stand
// before it.
std::string promptAtEnd(const std::string &output) {
    for (const NamedPrompt &entry : allPrompts())
        if (endsWith(output, entry.text))
            return entry.name;
    return "";
}

bool endsAtPrompt(const std::string &output) {
    return !promptAtEnd(output).empty();
}

GameRun runGame(const std::string &input, long clockSeconds, double timeLimit,
                const std::string &game) {
    GameRun run;
    run.timeLimit = timeLimit;
    int toGame = -1, fromGame = -1;
    const double start = now();
    const pid_t pid = startGame(clockSeconds, game, toGame, fromGame);
    if (pid < 0)
        return run;
    std::string::size_type written = 0;
    // With nothing to send, closing the pipe at once gives the game its end of input at the first
    // read.
    if (input.empty()) {
        close(toGame);
        toGame = -1;
    }
    bool open = true;
    while (open) {
        // Worked out anew on each pass, so a game that keeps printing can't stretch its limit.
        const double left = start + timeLimit - now();
        if (left <= 0) {
            run.hung = true;
            break;
        }
        pollfd fds[2] = {{fromGame, POLLIN, 0}, {toGame, POLLOUT, 0}};
        const int count = toGame >= 0 ? 2 : 1;
        // The added millisecond rounds up: with 0.0004 s left, poll waits 1 ms instead of spinning
        // with a timeout of 0.
        if (poll(fds, count, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR)
            break;
        // POLLHUP may come with output still in the pipe, so only a read of 0 bytes ends the loop.
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[65536];
            const ssize_t n = read(fromGame, buffer, sizeof buffer);
            if (n > 0)
                run.output.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0)
                open = false;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(toGame, input.data() + written, input.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            if (n < 0 && errno != EAGAIN) // the game has stopped reading
                written = input.size();
            // Closing after the last byte tells the game that no more input comes; the loop goes
            // on for the output.
            if (written == input.size()) {
                close(toGame);
                toGame = -1;
            }
        }
    }
    if (toGame >= 0)
        close(toGame);
    close(fromGame);
    // open is still true after a timeout or a failed poll, and then the child is killed.
    run.exitStatus = reap(pid, open);
    return run;
}

LiveGame::LiveGame(long clockSeconds) {
    pid_ = startGame(clockSeconds, gameBinary, toGame_, fromGame_);
}

LiveGame::~LiveGame() {
    if (toGame_ >= 0)
        close(toGame_);
    if (fromGame_ >= 0)
        close(fromGame_);
    // wait sets pid_ to -1, so a child already reaped is not signalled again under a pid that may
    // have passed to another process.
    if (pid_ > 0)
        reap(pid_, true);
}

// False means that reading is over: either the time is up and hung_ is set, or the output has
// ended and fromGame_ is -1. True doesn't promise new bytes, so callers loop and test again. The
// end is a moment on the clock of now(), not a duration.
bool LiveGame::readOnce(double end) {
    const double left = end - now();
    if (left <= 0) {
        hung_ = true;
        return false;
    }
    pollfd fd = {fromGame_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0)
        return true;
    char buffer[65536];
    const ssize_t n = read(fromGame_, buffer, sizeof buffer);
    if (n > 0) {
        all_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && errno == EINTR)
        return true;
    close(fromGame_);
    fromGame_ = -1;
    return false;
}

// Returns what was printed since the last call if it ends at a prompt, and an empty string if the
// game hung or ended first. Either way seen_ moves to the end: with 100 bytes seen and 40 new
// ones, it becomes 140.
std::string LiveGame::untilPrompt(double timeLimit) {
    const double end = now() + timeLimit;
    // Right after send, all_ still ends at the old prompt; the size test makes the loop wait for
    // new output.
    while (fromGame_ >= 0 && (all_.size() == seen_ || !endsAtPrompt(all_)) && readOnce(end)) {
    }
    std::string fresh =
        all_.size() > seen_ && endsAtPrompt(all_) ? all_.substr(seen_) : std::string();
    seen_ = all_.size();
    return fresh;
}

void LiveGame::send(const std::string &text) {
    std::string::size_type done = 0;
    while (done < text.size()) {
        pollfd fd = {toGame_, POLLOUT, 0};
        // Each wait gets the full limit, so it bounds a stall and not the whole send.
        const int ready = poll(&fd, 1, static_cast<int>(hangLimit() * 1000));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            hung_ = ready == 0;
            return;
        }
        const ssize_t n = write(toGame_, text.data() + done, text.size() - done);
        if (n < 0 && errno != EAGAIN)
            return;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

void LiveGame::closeInput() {
    if (toGame_ >= 0)
        close(toGame_);
    // The -1 lets wait and the destructor come here or check again without closing the descriptor
    // twice.
    toGame_ = -1;
}

// Returns the exit status, or -1 if the game hung or was ended by a signal. A hang noted by an
// earlier call skips both loops and goes straight to the kill.
int LiveGame::wait(double timeLimit) {
    closeInput();
    const double end = now() + timeLimit;
    // The rest of the output, then the exit, each within what is left of
    // the limit: a game that goes on without input has hung.
    while (fromGame_ >= 0 && !hung_ && readOnce(end)) {
    }
    int status = 0;
    pid_t ended = 0;
    // WNOHANG gives 0 while the child still runs, so the limit can be checked between pauses of 10
    // ms.
    while (!hung_ &&
           ((ended = waitpid(pid_, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR))) {
        if (now() >= end)
            hung_ = true;
        else
            usleep(10000);
    }
    if (hung_)
        reap(pid_, true);
    pid_ = -1;
    return !hung_ && ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
