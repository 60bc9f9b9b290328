#!/usr/bin/env bash
# valgrind's memcheck over a long game: no invalid access, no use of
# uninitialised memory, nothing lost; and the game reaches every text given,
# so that a script that has fallen out of step with the game cannot pass by
# simply running out of input.
# Usage: memcheck_test.sh GAME FIXED_CLOCK_LIBRARY CLOCK SCRIPT TEXT...
set -euo pipefail
game=$1 clock_library=$2 clock=$3 script=$4
shift 4
out=$(mktemp)
trap 'rm -f "$out"' EXIT
LD_PRELOAD=$clock_library FIXED_CLOCK_SECONDS=$clock \
    valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible "$game" <"$script" >"$out"
for text in "$@"; do
    grep -qF -- "$text" "$out" || {
        echo "FAIL: the game never reached \"$text\""
        exit 1
    }
done
echo "memcheck: $(wc -c <"$script") bytes of input, $(wc -c <"$out") bytes of output, no errors;" \
    "reached: $*"
