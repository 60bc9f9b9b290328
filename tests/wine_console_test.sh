#!/usr/bin/env bash
# The Windows game at a console: tmux gives Wine a terminal, so the game's
# standard input is a console handle, not a pipe. A few prompts are answered
# one line at a time (read from the console), every turn is then ended until
# the people are gone, and the last key is one key without Enter, which only
# the console's own key read takes. Windows draws its own random numbers, so
# only the kind of each prompt is checked, never the figures.
# Usage: wine_console_test.sh TARNHOLD_EXE   (with WINEPREFIX set)
set -euo pipefail
exe=$1
work=$(mktemp -d)
socket="tarnhold-wine-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
# Only a hang takes this long under Wine.
limit=$(sed -n 's/^wine //p' "$(dirname "$0")/hang_limits.txt")

fail() {
    echo "FAIL: $*"
    tmux -L "$socket" capture-pane -p -t game 2>/dev/null | grep -v '^ *$' | tail -20 || true
    exit 1
}
session=game
# shellcheck source=tests/tmux_play.sh
source "$(dirname "$0")/tmux_play.sh"

cat >"$work/play.sh" <<SCRIPT
wine "$exe" 2>>"$work/wine.log"
echo "\$?" >"$work/status.tmp"
mv "$work/status.tmp" "$work/status"
sleep $((limit * 5))
SCRIPT
tmux -L "$socket" new-session -d -s "$session" -x 100 -y 40 \
    "WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all bash '$work/play.sh'"

build_a_house_in_mode 2
echo "wine console: a house built, answering prompt by prompt"
end_turns_until_the_last_key
screen | grep -q -e "Game over." -e "FINAL SCORE REPORT" || fail "no end of the game"
# Asleep and still there, the game waits for the key: Wine names its process
# after the program. A game that did not wait would end, and say so in the
# status file.
end=$((SECONDS + limit))
until [ -e "$work/status" ] || [ "$(ps -o stat= -C tarnhold.exe | cut -c1)" = S ]; do
    [ $SECONDS -lt $end ] || fail "the game was not waiting for the last key within $limit s"
    sleep 0.05
done
[ ! -e "$work/status" ] || fail "the game ended without waiting for the last key"
pgrep -x tarnhold.exe >/dev/null || fail "the game ended without waiting for the last key"
# One key, no Enter: a read of a line would go on waiting.
type_keys q
end=$((SECONDS + limit))
while [ ! -e "$work/status" ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
[ -e "$work/status" ] || fail "one key at the last prompt did not end the game within $limit s"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after the last key"
echo "wine console: $turns turns ended, then one key without Enter ended the game"
