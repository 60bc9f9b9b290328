// The floor for the game's memory and speed: a minimal program that echoes
// its input line by line through iostream, as the game reads and writes.
#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << line << '\n';
    return 0;
}
