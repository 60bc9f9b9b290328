#!/bin/sh
# Every test starts the game this way, so that its clock, and so its random
# draws and a whole game, repeat.
# Usage: with_fixed_clock.sh FIXED_CLOCK_LIBRARY COMMAND [ARGUMENT...]
# COMMAND is the game, or a tool that runs it (valgrind). The clock is
# FIXED_CLOCK_SECONDS when that is set, otherwise fixed_clock.c's own. The
# command takes this shell's place, so a signal sent to it reaches the game.
library=$1
shift
# A sanitizer runtime wants to be loaded first; the preloaded clock is
# harmless to it. Options the caller set come after, and so win.
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}
LD_PRELOAD=$library
export ASAN_OPTIONS LD_PRELOAD
exec "$@"
