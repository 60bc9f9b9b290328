#!/usr/bin/env bash
# Plays again each input that afl-fuzz saved as a hang, with the clock fixed
# as afl-fuzz had it (AFL_PRELOAD reaches only the fuzzer's own runs), so
# that the game draws what it drew there. An input still running at the time
# limit is a hang and stays. One that ends with status 0 only ran past 1 s on
# a busy machine and is removed. Any other status is a crash, a sanitizer's
# report among them, which can take longer than the fuzzer waited: it is
# moved to the crashes.
# Usage: fuzz/recheck.sh GAME CLOCK_LIBRARY FINDINGS_DIR [SECONDS]
set -euo pipefail
game=$1
clock=$2
findings=$3
seconds=${4:-60}
mkdir -p "$findings/crashes"
while IFS= read -r -d '' input; do
    name=$(basename "$input")
    status=0
    LD_PRELOAD=$clock timeout "$seconds" "$game" <"$input" >/dev/null 2>&1 || status=$?
    case $status in
    0)
        echo "not a hang: $name ends when given time"
        rm -f "$input"
        ;;
    124)
        echo "hang: $name still runs after $seconds s"
        ;;
    *)
        echo "crash: $name ends with status $status; moved to the crashes"
        mv "$input" "$findings/crashes/hang-$name"
        ;;
    esac
done < <(find "$findings/hangs" -type f -print0)
