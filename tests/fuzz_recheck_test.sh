#!/usr/bin/env bash
# The fuzzing script's re-check of the inputs saved as hangs runs them with
# the clock the fuzzer had: an input that aborts or hangs only under that
# clock is kept, as a crash or a hang, and one that ends is removed.
# Usage: fuzz_recheck_test.sh RECHECK_SCRIPT STAND_IN FIXED_CLOCK_LIBRARY
set -euo pipefail
recheck=$1
stand_in=$2
clock=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hangs"
for word in abort hang end; do
    echo "$word" >"$work/hangs/id:$word"
done
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
# The stand-in ends on each input with the real clock, as the old re-check
# ran it: only the fixed clock shows what the fuzzer saw.
for word in abort hang end; do
    timeout 60 "$stand_in" <"$work/hangs/id:$word" || fail "with the real clock, $word does not end"
done

# A sanitizer runtime linked in wants to come first; the clock is harmless.
unset FIXED_CLOCK_SECONDS
export ASAN_OPTIONS=verify_asan_link_order=0
bash "$recheck" "$stand_in" "$clock" "$work" 10 >"$work/log"
cat "$work/log"
[ -f "$work/crashes/hang-id:abort" ] || fail "an input that aborts under the fixed clock was not kept as a crash"
grep -q '^crash: id:abort ends with status 134' "$work/log" || fail "the crash was not reported"
[ -f "$work/hangs/id:hang" ] || fail "an input that hangs under the fixed clock was not kept"
grep -q '^hang: id:hang' "$work/log" || fail "the hang was not reported"
[ ! -e "$work/hangs/id:end" ] || fail "an input that ends was kept"
[ ! -e "$work/hangs/id:abort" ] || fail "the crash was left among the hangs"
exit "$failed"
