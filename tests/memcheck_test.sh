#!/usr/bin/env bash
# valgrind's memcheck over a long game: no invalid access, no use of
# uninitialised memory, nothing lost.
# Usage: memcheck_test.sh GAME FIXED_CLOCK_LIBRARY CLOCK SCRIPT
set -euo pipefail
game=$1 clock_library=$2 clock=$3 script=$4
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LD_PRELOAD=$clock_library FIXED_CLOCK_SECONDS=$clock \
    valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible "$game" <"$script" >"$out"
grep -q -e "FINAL SCORE REPORT" -e "The input has ended." "$out"
echo "memcheck: $(wc -c <"$script") bytes of input, $(wc -c <"$out") bytes of output, no errors"
