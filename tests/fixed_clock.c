/* Preloaded into the game by the tests: time() answers with the seconds given
 * in FIXED_CLOCK_SECONDS, so the random draws, and so a whole game, repeat. */
#include <stdlib.h>
#include <time.h>

time_t time(time_t *result) {
    const char *seconds = getenv("FIXED_CLOCK_SECONDS");
    time_t now = seconds ? (time_t)strtoll(seconds, NULL, 10) : (time_t)1000000000;
    if (result)
        *result = now;
    return now;
}
