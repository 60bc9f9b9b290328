#!/usr/bin/env bash
# A fuzzing campaign on the game's standard input with AFL++: the game is
# built with AFL++'s compiler wrapper and the address and undefined-behaviour
# sanitizers, its clock fixed so that every run repeats, and fed mutations of
# real game scripts. Fails when any crash or hang is found; copy those inputs
# to tests/data/fuzz/ and they become tests of the suite.
# Usage: fuzz/run.sh SECONDS [FINDINGS_DIR]
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [FINDINGS_DIR]}
top=$(cd "$(dirname "$0")/.." && pwd)
findings=${2:-$top/build/fuzz-findings}
build=$top/build/fuzz

if ! command -v afl-fuzz >/dev/null; then
    echo "afl-fuzz is missing: apt-get install afl++" >&2
    exit 1
fi

AFL_USE_ASAN=1 AFL_USE_UBSAN=1 cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_COMPILER=afl-clang-fast++ -DCMAKE_C_COMPILER=afl-clang-fast >/dev/null
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 cmake --build "$build" --target tarnhold >/dev/null
cc -shared -fPIC -O2 -o "$build/fixed_clock.so" "$top/tests/fixed_clock.c"

rm -rf "$findings"
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
# The clock stands where fixed_clock.c fixes it.
export AFL_PRELOAD=$build/fixed_clock.so
# The preloaded clock comes before the sanitizer runtime, which is harmless.
# Leaks are left to the sanitizer build of the test suite and to memcheck:
# the leak check at every exit would cost most of the time of a run.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:verify_asan_link_order=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=0
afl-fuzz -i "$top/fuzz/corpus" -o "$findings" -x "$top/fuzz/tarnhold.dict" \
    -m none -t 1000 -V "$seconds" -- "$build/tarnhold" >"$findings.log" 2>&1 || {
    tail -30 "$findings.log" >&2
    exit 1
}

stats=$findings/default/fuzzer_stats
field() { awk -v k="$1" '$1 == k { print $3 }' "$stats"; }
# A run past 1 s on a busy machine is not yet a hang: each such input is
# played again, with time to spare and the same clock.
bash "$top/fuzz/recheck.sh" "$build/tarnhold" "$build/fixed_clock.so" "$findings/default"
crashes=$(find "$findings/default/crashes" -type f ! -name README.txt | wc -l)
hangs=$(find "$findings/default/hangs" -type f | wc -l)
echo "fuzzing: $(field run_time) s, $(field execs_done) executions, $(field corpus_count) paths," \
    "$(field bitmap_cvg) coverage, $crashes crashes, $hangs hangs"
if [ "$crashes" -ne 0 ] || [ "$hangs" -ne 0 ]; then
    echo "findings are in $findings/default/crashes and $findings/default/hangs" >&2
    exit 1
fi
