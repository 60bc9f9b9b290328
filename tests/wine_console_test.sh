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
# Only a hang takes this long: Wine in a new prefix first sets it up, which
# can take minutes on a busy machine.
limit=300

fail() {
    echo "FAIL: $*"
    tmux -L "$socket" capture-pane -p -t game 2>/dev/null | grep -v '^ *$' | tail -20 || true
    exit 1
}
screen() { tmux -L "$socket" capture-pane -p -t game; }
last_line() { screen | grep -v '^ *$' | tail -n 1; }
type_keys() { tmux -L "$socket" send-keys -t game "$@"; }

# Waits until the line the cursor stands on ends with the given prompt.
wait_for_prompt() {
    local end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        case "$(last_line)" in *"$1") return 0 ;; esac
        sleep 0.1
    done
    fail "no prompt '$1' within $limit s"
}

cat >"$work/play.sh" <<SCRIPT
wine "$exe" 2>>"$work/wine.log"
echo "\$?" >"$work/status.tmp"
mv "$work/status.tmp" "$work/status"
sleep $((limit * 5))
SCRIPT
tmux -L "$socket" new-session -d -s game -x 100 -y 40 \
    "WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all bash '$work/play.sh'"

wait_for_prompt "you'd like to play:"
type_keys 2 Enter
wait_for_prompt "Press enter to begin the game."
type_keys Enter
wait_for_prompt "Press enter for command menu."
type_keys Enter
wait_for_prompt "V to view resources):"
type_keys b Enter
wait_for_prompt "How many houses do you want to build?"
type_keys 1 Enter
wait_for_prompt "Y or N?"
type_keys y Enter
wait_for_prompt "V to view resources):"
screen | grep -q "Building complete." || fail "no building"
echo "wine console: a house built, answering prompt by prompt"

# Ends each turn at once, answering each prompt only once it is on the
# screen, until the people are gone and the game waits for the last key.
turns=0
end=$((SECONDS + limit * 5))
while [ $SECONDS -lt $end ]; do
    line=$(last_line)
    case "$line" in
    *"Press any key to continue . . .") break ;;
    *"Press enter for command menu.") type_keys Enter ;;
    *"V to view resources):") type_keys z Enter && turns=$((turns + 1)) ;;
    *) sleep 0.05 && continue ;;
    esac
    # Wait for the keys to show, so that nothing is typed twice.
    typed=$((SECONDS + limit))
    while [ "$(last_line)" = "$line" ] && [ $SECONDS -lt $typed ]; do
        sleep 0.05
    done
done
case "$(last_line)" in *"Press any key to continue . . .") ;; *) fail "the game did not end" ;; esac
screen | grep -q -e "Game over." -e "FINAL SCORE REPORT" || fail "no end of the game"
sleep 1
[ ! -e "$work/status" ] || fail "the game ended without waiting for the last key"
# One key, no Enter: a read of a line would go on waiting.
type_keys q
end=$((SECONDS + limit))
while [ ! -e "$work/status" ] && [ $SECONDS -lt $end ]; do sleep 0.1; done
[ -e "$work/status" ] || fail "one key at the last prompt did not end the game within $limit s"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status") after the last key"
echo "wine console: $turns turns ended, then one key without Enter ended the game"
