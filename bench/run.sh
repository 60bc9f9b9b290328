#!/usr/bin/env bash
# Measures the game on two scripted workloads, with the clock fixed, beside
# two floors measured in the same run: cat moving the same bytes, and a
# minimal C++ program that echoes its input through iostream.
# Usage: bench/run.sh [PRESET]    (builds the game of that preset first,
# default or libcxx; BENCH_RUNS sets how many runs the best time is taken
# from)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
preset=${1:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target tarnhold fixed_clock >/dev/null
work=$top/build/bench-$preset
mkdir -p "$work"
c++ -O2 -std=c++17 -o "$work/echo" bench/echo.cpp
bash bench/workloads.sh "$work"
# What is measured is printed, and kept in a report beside the workloads.
exec > >(tee "$work/report.txt")

game=$top/build/$preset/tarnhold
# The clock stands where fixed_clock.c fixes it.
export LD_PRELOAD=$top/build/$preset/tests/libfixed_clock.so
runs=${BENCH_RUNS:-5}

# Best wall time of several runs, in seconds.
best_time() {
    local start end
    for _ in $(seq 1 "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        echo $((end - start))
    done | sort -n | head -n 1 | awk '{ printf "%.4f", $1 / 1e9 }'
}
calc() { awk "BEGIN { print ($1) }"; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
writes() {
    strace -f -c -e trace=write,writev -o "$work/strace.txt" "$@" >/dev/null
    awk '$NF == "write" || $NF == "writev" { n += $4 } END { print n + 0 }' "$work/strace.txt"
}

# Counts of writes repeat from run to run and always count; wall time and
# peak memory depend on the machine and its load, so a missed target of
# either fails the run only with BENCH_STRICT=1.
failed=0
check() { # label, condition, [measured: a figure of the machine, not the game]
    if (($2)); then
        echo "  target met: $1"
    else
        echo "  TARGET MISSED: $1"
        if [ -z "${3:-}" ] || [ "${BENCH_STRICT:-0}" = 1 ]; then failed=1; fi
    fi
}

echo "game built by the $preset preset"
printf '| workload | commands | output | wall s | commands/s | peak RSS KiB | writes | cat s | echo s | echo RSS KiB |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
report=""
# Each workload's figures, by its name, for the checks below.
declare -A writes_of output_of time_of cat_of rss_of echo_rss_of
for name in score one_turn; do
    input=$work/$name.txt
    "$game" <"$input" >"$work/$name.out"
    commands=$(grep -c -E '^[bcehmpstvzq]( |$)' "$input")
    out_bytes=$(wc -c <"$work/$name.out")
    t_game=$(best_time sh -c "'$game' <'$input'")
    t_cat=$(best_time sh -c "cat '$input' '$work/$name.out'")
    t_echo=$(best_time sh -c "'$work/echo' <'$input'")
    rss_game=$(peak_kib sh -c "exec '$game' <'$input'")
    rss_echo=$(peak_kib sh -c "exec '$work/echo' <'$input'")
    n_writes=$(writes sh -c "exec '$game' <'$input'")
    rate=$(calc "int($commands / $t_game)")
    printf '| %s | %d | %d B | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$commands" \
        "$out_bytes" "$t_game" "$rate" "$rss_game" "$n_writes" "$t_cat" "$t_echo" "$rss_echo"
    report+="$name: writes $n_writes for $out_bytes bytes of output;"
    report+=" time $t_game s against cat $t_cat s; RSS $rss_game KiB against $rss_echo KiB"$'\n'
    writes_of[$name]=$n_writes output_of[$name]=$out_bytes time_of[$name]=$t_game
    cat_of[$name]=$t_cat rss_of[$name]=$rss_game echo_rss_of[$name]=$rss_echo
done
echo
printf '%s' "$report"
for name in score one_turn; do
    check "${name//_/ }: at most one write per 4 KiB of output" \
        "${writes_of[$name]} * 4096 <= ${output_of[$name]} + 4096"
done
check "one turn: within 3 times the cat floor" \
    "$(calc "${time_of[one_turn]} <= 3 * ${cat_of[one_turn]}")" measured
for name in score one_turn; do
    check "${name//_/ }: peak memory within 1.2 times the echo program's" \
        "${rss_of[$name]} * 10 <= ${echo_rss_of[$name]} * 12" measured
done
exit $failed
