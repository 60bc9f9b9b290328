#!/usr/bin/env bash
# Checks the arm64 Debian package beside the amd64 one built from the same
# source: lintian-clean, for arm64, the same files and the same packages
# depended on, its program built for 64-bit ARM; then plays the arm64
# program under qemu-user, with the fixed clock cross-built for arm64, and
# fails unless the first turn, whole scripted games and input ending early
# give the amd64 program's output byte for byte, with the same exit status.
# Needs qemu-user and the arm64 cross compiler (g++-aarch64-linux-gnu); runs
# without a binfmt service, naming qemu-aarch64 and the cross toolchain's
# root itself.
# Usage: arm64_test.sh ARM64.deb AMD64.deb
set -euo pipefail
arm64_deb=$1 amd64_deb=$2
here=$(dirname "$0")
root=/usr/aarch64-linux-gnu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# lintian refuses no root, but says it would rather not run as root.
status=0
lintian --fail-on error,warning "$arm64_deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" = 0 ] || fail "lintian finds errors or warnings in the arm64 package"

[ "$(dpkg-deb -f "$arm64_deb" Architecture)" = arm64 ] || fail "the package's Architecture is not arm64"
[ "$(dpkg-deb -f "$amd64_deb" Architecture)" = amd64 ] || fail "the amd64 package's Architecture is not amd64"
# The names in Depends, without versions: the arm64 ones are worked out from
# arm64's own libraries, so they name the packages a Raspberry Pi installs,
# not the cross compiler's.
depended() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort; }
[ "$(depended "$arm64_deb")" = "$(depended "$amd64_deb")" ] ||
    fail "the packages depend on different packages: $(dpkg-deb -f "$arm64_deb" Depends)" \
        "against $(dpkg-deb -f "$amd64_deb" Depends)"
! dpkg-deb -f "$arm64_deb" Depends | grep -q -e cross -e : ||
    fail "Depends names a cross package or an architecture: $(dpkg-deb -f "$arm64_deb" Depends)"
# The same paths, modes and owners; only the sizes may differ.
listing() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }'; }
diff <(listing "$amd64_deb") <(listing "$arm64_deb") || fail "the two packages hold different files"

mkdir "$work/arm64" "$work/amd64"
dpkg-deb -x "$arm64_deb" "$work/arm64"
dpkg-deb -x "$amd64_deb" "$work/amd64"
arm64_game=$work/arm64/usr/games/tarnhold amd64_game=$work/amd64/usr/games/tarnhold
machine() { LC_ALL=C readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }
[ "$(machine "$arm64_game")" = AArch64 ] || fail "the arm64 package's program is built for $(machine "$arm64_game")"
[ "$(machine "$amd64_game")" = "Advanced Micro Devices X86-64" ] ||
    fail "the amd64 package's program is built for $(machine "$amd64_game")"
echo "arm64: lintian clean, Architecture arm64, the amd64 package's files and dependencies ($(dpkg-deb -f "$arm64_deb" Depends))"

# The fixed clock, built for each machine from the same source.
gcc -shared -fPIC -O2 -o "$work/clock_amd64.so" "$here/fixed_clock.c"
aarch64-linux-gnu-gcc -shared -fPIC -O2 -o "$work/clock_arm64.so" "$here/fixed_clock.c"

# Plays GAME_FILE's game with standard input from INPUT and the clock at
# SECONDS, writing standard output to OUT and the exit status to OUT.status.
# The preload goes to the arm64 program alone, not to qemu.
playAmd64() {
    local input=$1 seconds=$2 out=$3 status=0
    LD_PRELOAD=$work/clock_amd64.so FIXED_CLOCK_SECONDS=$seconds timeout "$(hang_seconds native)" "$amd64_game" \
        <"$input" >"$out" || status=$?
    echo "$status" >"$out.status"
}
playArm64() {
    local input=$1 seconds=$2 out=$3 status=0
    timeout "$(hang_seconds qemu)" qemu-aarch64 -L "$root" -E LD_PRELOAD="$work/clock_arm64.so" \
        -E FIXED_CLOCK_SECONDS="$seconds" "$arm64_game" <"$input" >"$out" || status=$?
    echo "$status" >"$out.status"
}

# Only a hang takes this long, by kind of run.
hang_seconds() { sed -n "s/^$1 //p" "$here/hang_limits.txt"; }

# The tests' clock, from the one place its value is written.
clock=$(sed -n 's/^#define FIXED_CLOCK_DEFAULT \([0-9]*\)$/\1/p' "$here/fixed_clock.h")
[ -n "$clock" ] || fail "no FIXED_CLOCK_DEFAULT in $here/fixed_clock.h"
# name | clock | input, with printf's escapes, or @FILE | the output's last line
cases=(
    "first turn|$clock|2\n\n\n|The input has ended."
    "score game|$clock|@$here/../fuzz/corpus/score_game.txt|Press any key to continue . . ."
    "goal game|1000000002|@$here/../fuzz/corpus/goal_game.txt|The input has ended."
    "no input at all|$clock||The input has ended."
    "input ending in a quantity|$((clock + 1))|2\n\n\nb 1|The input has ended."
    "input ending in the village's name|$clock|@$work/name_cut.txt|The input has ended."
)
# The score game cut inside the village's name, without a line end.
score_game=$here/../fuzz/corpus/score_game.txt
head -c "$(grep -b -o riverbend "$score_game" | head -n 1 | cut -d: -f1)" "$score_game" >"$work/name_cut.txt"
printf 'river' >>"$work/name_cut.txt"
index=0
for case in "${cases[@]}"; do
    IFS='|' read -r name seconds input reach <<<"$case"
    index=$((index + 1))
    if [[ $input == @* ]]; then
        cp "${input#@}" "$work/in$index"
    else
        printf '%b' "$input" >"$work/in$index"
    fi
    playAmd64 "$work/in$index" "$seconds" "$work/amd64.$index"
    playArm64 "$work/in$index" "$seconds" "$work/arm64.$index"
    cmp "$work/amd64.$index" "$work/arm64.$index" || {
        diff "$work/amd64.$index" "$work/arm64.$index" | head -n 20 >&2
        fail "$name: the arm64 program's output differs from the amd64 program's"
    }
    [ "$(cat "$work/arm64.$index.status")" = "$(cat "$work/amd64.$index.status")" ] ||
        fail "$name: exit status $(cat "$work/arm64.$index.status") on arm64," \
            "$(cat "$work/amd64.$index.status") on amd64"
    [ "$(cat "$work/amd64.$index.status")" = 0 ] || fail "$name: exit status $(cat "$work/amd64.$index.status")"
    [ "$(tail -n 1 "$work/amd64.$index")" = "$reach" ] ||
        fail "$name: the game did not end with \"$reach\" but \"$(tail -n 1 "$work/amd64.$index")\""
    echo "arm64: $name: $(wc -c <"$work/arm64.$index") bytes, the amd64 program's to the byte, ending \"$reach\""
done
# The scripts reached what they are for, and did not just run out of input.
grep -q "FINAL SCORE REPORT" "$work/arm64.2" || fail "the score game has no final score report"
grep -q ">NEWS OF riverbend VILLAGE" "$work/arm64.2" || fail "the score game did not name its village"
[ "$(tail -n 2 "$work/arm64.6" | head -n 1)" = "Please name your village: " ] ||
    fail "the cut score game did not end at the village's name"
