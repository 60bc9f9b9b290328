/* The clock the tests fix the game's at, in seconds since 1970, unless they
 * ask for another: the one place its value is written. */
#ifndef TARNHOLD_TESTS_FIXED_CLOCK_H
#define TARNHOLD_TESTS_FIXED_CLOCK_H

#define FIXED_CLOCK_DEFAULT 1000000000

#endif
