#!/usr/bin/env bash
# valgrind's memcheck over a long game: no invalid access, no use of
# uninitialised memory, nothing lost; and the game reaches every text given,
# so that a script that has fallen out of step with the game cannot pass by
# simply running out of input.
# Usage: memcheck_test.sh GAME FIXED_CLOCK_LIBRARY SCRIPT TEXT...
# (FIXED_CLOCK_SECONDS, when set, is the clock the game is played at.)
set -euo pipefail
game=$1 clock_library=$2 script=$3
shift 3
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$(dirname "$0")/with_fixed_clock.sh" "$clock_library" \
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
