/* Stands in for the game in the test of the fuzzing script's re-check of a
 * hang: with the real clock it always ends at once; with the clock fixed at
 * the tests' default it does what its input says: "abort" aborts, "hang" waits for
 * ever, and anything else ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "fixed_clock.h"

int main(void) {
    char word[16] = "";
    if (scanf("%15s", word) != 1 || time(NULL) != (time_t)FIXED_CLOCK_DEFAULT)
        return 0;
    if (strcmp(word, "abort") == 0)
        abort();
    if (strcmp(word, "hang") == 0)
        for (;;)
            pause();
    return 0;
}
