// Puts strings in place of the console while a unit test talks to the game.
#ifndef TARNHOLD_TESTS_CONSOLE_H
#define TARNHOLD_TESTS_CONSOLE_H

#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

class Console {
  public:
    explicit Console(const std::string &typed = "")
        : in_(typed), savedIn_(std::cin.rdbuf(in_.rdbuf())),
          savedOut_(std::cout.rdbuf(out_.rdbuf())) {
        std::cin.clear();
    }
    ~Console() {
        std::cin.rdbuf(savedIn_);
        std::cout.rdbuf(savedOut_);
        std::cin.clear();
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    std::string output() const {
        return out_.str();
    }
    // What the reads of the game left in the input.
    std::string unread() {
        return std::string(std::istreambuf_iterator<char>(in_.rdbuf()), {});
    }

  private:
    std::istringstream in_;
    std::ostringstream out_;
    std::streambuf *savedIn_;
    std::streambuf *savedOut_;
};

#endif
