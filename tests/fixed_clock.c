/* Preloaded into the game by the tests: time() answers with the seconds given
 * in FIXED_CLOCK_SECONDS, or FIXED_CLOCK_DEFAULT without them, so the random
 * draws, and so a whole game, repeat. */
#include "fixed_clock.h"

#include <stdlib.h>
#include <time.h>

time_t time(time_t *result) {
    const char *seconds = getenv("FIXED_CLOCK_SECONDS");
    time_t now = seconds ? (time_t)strtoll(seconds, NULL, 10) : (time_t)FIXED_CLOCK_DEFAULT;
    if (result)
        *result = now;
    return now;
}
