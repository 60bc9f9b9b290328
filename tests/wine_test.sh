#!/usr/bin/env bash
# Plays the Windows game from its zip, unpacked, under Wine: the first turn
# equals the Linux game's output with CR LF line ends, a long scripted game
# ends with exit status 0 at the last key, typed with LF or CR LF, the end
# of input and a CR LF script's first turn behave as on Linux; then, at a console in tmux, a few prompts and
# the last key (wine_console_test.sh). Windows draws its own random numbers,
# so only what does not depend on them is compared with Linux.
# Usage: wine_test.sh ZIP LINUX_GAME
set -euo pipefail
zip=$(realpath "$1") linux_game=$2
work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$work" && unzip -q "$zip")
folder=$(basename "$zip" .zip)
for file in tarnhold.exe README.txt LICENSE.txt; do
    [ -f "$work/$folder/$file" ] || fail "$file is not in the zip's top folder"
done
for file in README.txt LICENSE.txt; do
    # Every line ends in CR LF: no LF without its CR.
    ! grep -q $'[^\r]$' "$work/$folder/$file" || fail "$file has lines without CR LF"
done
play() { wine "$work/$folder/tarnhold.exe" 2>>"$work/wine.log"; }
crlf() { sed 's/$/\r/'; }

# The first turn, to the command prompt, where the input ends.
play <<<$'2\n\n' >"$work/first.txt" || fail "exit status $? on the first turn"
printf '2\n\n\n' | "$linux_game" | crlf >"$work/linux.txt"
cmp "$work/first.txt" "$work/linux.txt" || fail "the first turn differs from the Linux game's"
printf '2\r\n\r\n\r\n' | play >"$work/first_crlf.txt"
cmp "$work/first_crlf.txt" "$work/linux.txt" || fail "a CR LF script's first turn differs"
[ "$(tail -n 1 "$work/first.txt")" = $'The input has ended.\r' ] || fail "no end-of-input line"
echo "wine: the first turn equals the Linux game's, with CR LF; the input ends as on Linux"
head -n 12 "$work/first.txt" | tr -d '\r' | sed 's/^/  | /'

# A long game: 200 turns of Enter and Z outlast any score game or people.
{
    printf '2\n\n'
    for _ in $(seq 1 200); do printf '\nz\n'; done
} >"$work/long.txt"
status=0
play <"$work/long.txt" >"$work/long.out" || status=$?
[ "$status" = 0 ] || fail "the long game ended with exit status $status"
[ "$(tail -n 1 "$work/long.out")" = $'Press any key to continue . . .\r' ] ||
    fail "the long game did not end at the last key: $(tail -n 1 "$work/long.out")"
grep -q -e "FINAL SCORE REPORT" -e "Game over." "$work/long.out" || fail "the long game had no end"
echo "wine: a long game ends with exit status 0 at the last key"

# The same long game typed with CR LF: the draws are Windows' own, so only
# its end is checked; the first turn above compared CR LF with LF in full.
crlf <"$work/long.txt" >"$work/long_crlf.txt"
status=0
play <"$work/long_crlf.txt" >"$work/crlf.out" || status=$?
[ "$status" = 0 ] || fail "the long CR LF game ended with exit status $status"
[ "$(tail -n 1 "$work/crlf.out")" = $'Press any key to continue . . .\r' ] ||
    fail "the long CR LF game did not end at the last key: $(tail -n 1 "$work/crlf.out")"
echo "wine: a long CR LF script ends the same way, at the last key"

# The same game at a console, which the pipes above never reach.
bash "$(dirname "$0")/wine_console_test.sh" "$work/$folder/tarnhold.exe"
