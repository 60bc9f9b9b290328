// Seeds the random generator so that the next draws come out as a test needs.
#ifndef TARNHOLD_TESTS_DRAWS_H
#define TARNHOLD_TESTS_DRAWS_H

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

// Seeds rand with the first seed whose draws satisfy the test, and leaves the
// generator at that seed's first draw.
inline void seedWhere(const std::function<bool()> &drawsFit) {
    for (unsigned seed = 1; seed < 1000000; ++seed) {
        std::srand(seed);
        if (drawsFit()) {
            std::srand(seed);
            return;
        }
    }
    FAIL() << "no seed gives the draws this test needs";
}

#endif
