#include "bot.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The number that follows the last occurrence of label in text; -1 if none.
long numberAfter(const std::string &text, const std::string &label) {
    const auto at = text.rfind(label);
    if (at == std::string::npos)
        return -1;
    return std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// The commands of one turn, in order: a view, planting in spring, research,
// houses, wood, land, food, then the workers left to the mines, and crystal
// traded for food when it runs short, otherwise for wood.
std::vector<char> planTurn(const std::string &seen, int minesPerTurn) {
    std::vector<char> plan;
    if (seen.find("The season is spring.") != std::string::npos)
        plan.push_back('p');
    plan.insert(plan.end(), {'v', 'e', 'b', 'c', 's', 'h'});
    plan.insert(plan.end(), static_cast<std::size_t>(minesPerTurn), 'm');
    plan.push_back('t');
    plan.push_back('z');
    return plan;
}

std::string answer(const std::string &seen, int workers) {
    const long food = numberAfter(seen, "SUPPLIES: Food");
    const long people = numberAfter(seen, "PEOPLE  : Total");
    if (endsWith(seen, prompt("houses")))
        return std::to_string(numberAfter(seen, "build up to "));
    if (endsWith(seen, prompt("areas"))) {
        // Keep some forest for the hunters.
        const long forest = numberAfter(seen, "clear land and ");
        const long wood = numberAfter(seen, "  Wood");
        if (wood > 500)
            return "0";
        return std::to_string(std::min(numberAfter(seen, "clear up to "), forest - 8));
    }
    if (endsWith(seen, prompt("land")))
        return std::to_string(numberAfter(seen, "plant on "));
    if (endsWith(seen, prompt("surveyors")))
        return std::to_string(numberAfter(seen, "you need at least "));
    if (endsWith(seen, prompt("hunters"))) {
        // Half the workers, but no more hunters than the forest allows.
        const long hunters = std::min(workers / 2L, numberAfter(seen, "enough lands to allow "));
        return food >= 0 && people >= 0 && food > 4 * people ? "0" : std::to_string(hunters);
    }
    if (endsWith(seen, prompt("miners")))
        return "1";
    if (endsWith(seen, prompt("bargain")))
        return food < 6 * people ? "1" : "2";
    if (endsWith(seen, prompt("crystals")))
        return std::to_string(numberAfter(seen, "You can trade up to "));
    if (endsWith(seen, prompt("confirm")))
        return "y";
    return "0";
}

} // namespace

BotGame playBot(int mode, long clockSeconds, int maxTurns, const std::string &stopAt,
                const std::string &villageName, int minesPerTurn) {
    BotGame result;
    LiveGame game(clockSeconds);
    std::vector<char> plan;
    std::size_t next = 0;
    int workers = 0;
    std::string turnText;
    for (;;) {
        const std::string fresh = game.untilPrompt();
        if (fresh.empty())
            break;
        turnText += fresh;
        if (!stopAt.empty() && game.transcript().find(stopAt) != std::string::npos)
            break;
        if (numberAfter(fresh, ">>TURN ") > maxTurns)
            break;
        const std::string asked = promptAtEnd(fresh);
        std::string reply;
        if (asked == "mode")
            reply = std::to_string(mode);
        else if (asked == "villageName")
            reply = villageName;
        else if (asked == "menu") {
            plan = planTurn(turnText, minesPerTurn);
            next = 0;
        } else if (asked == "begin" || asked == "lastKey")
            reply = "";
        else if (asked == "command") {
            workers = static_cast<int>(numberAfter(fresh, "There are "));
            reply = std::string(1, next < plan.size() ? plan[next++] : 'z');
            if (reply == "z")
                turnText.clear();
        } else
            reply = answer(turnText, workers);
        result.answered.push_back(game.transcript().size());
        result.typed += reply + "\n";
        game.send(reply + "\n");
    }
    // A game that hung before its end is killed as the LiveGame goes; one
    // that hangs after its input is closed is caught by the wait's limit.
    if (!game.hung())
        result.exitStatus = game.wait();
    result.hung = game.hung();
    result.transcript = game.transcript();
    return result;
}
