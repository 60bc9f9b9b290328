#!/usr/bin/env bash
# A player at a real terminal: tmux runs the game in a pane, keys are typed
# with send-keys and the screen is read with capture-pane. The end-of-game
# pause must take one key without Enter, and the terminal must be left as it
# was found, also when the game ends at end of input.
# Usage: terminal_test.sh GAME FIXED_CLOCK_LIBRARY
set -euo pipefail
game=$1 clock_library=$2
launch="$(cd "$(dirname "$0")" && pwd)/with_fixed_clock.sh"
work=$(mktemp -d)
socket="tarnhold-test-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    tmux -L "$socket" capture-pane -p -t "$session" 2>/dev/null | tail -20 || true
    exit 1
}

# Only a hang takes this long: the limit CTest gives this build's kind of
# run, or a native run's.
limit=${TARNHOLD_HANG_SECONDS:-$(sed -n 's/^native //p' "$(dirname "$0")/hang_limits.txt")}

session=
# shellcheck source=tests/tmux_play.sh
source "$(dirname "$0")/tmux_play.sh"

wait_for_file() {
    local end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    fail "$2 within $limit s"
}

wait_for_key_mode_or_end() {
    local tty end=$((SECONDS + limit))
    tty=$(tmux -L "$socket" display-message -p -t "$session" '#{pane_tty}')
    while [ $SECONDS -lt $end ]; do
        [ -e "$work/status" ] && return 0
        case " $(stty -F "$tty" -a 2>/dev/null) " in *" -icanon "*) return 0 ;; esac
        sleep 0.05
    done
    fail "the terminal was not in single-key mode within $limit s"
}

start_game() {
    rm -f "$work/before" "$work/after" "$work/status"
    cat >"$work/play.sh" <<SCRIPT
stty -g >"$work/before"
"$launch" "$clock_library" "$game"
echo "\$?" >"$work/status.tmp"
stty -g >"$work/after"
mv "$work/status.tmp" "$work/status"
sleep $((limit * 5))
SCRIPT
    # Each game in a session of its own on the one server.
    session="game$1"
    tmux -L "$socket" new-session -d -s "$session" -x 100 -y 40 "bash $work/play.sh"
}

check_terminal_restored() {
    wait_for_file "$work/status" "the game did not exit: $1"
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"): $1"
    cmp -s "$work/before" "$work/after" || fail "terminal settings changed: $1"
}

# A goal-based game played to its end by ending every turn at once.
start_game 1
build_a_house_in_mode 1
end_turns_until_the_last_key
screen | grep -q "Your population has fallen to zero. Game over." || fail "no game over"
# The terminal in single-key mode says that the game reads its key; a game
# that did not wait would end, and say so in the status file.
wait_for_key_mode_or_end
[ ! -e "$work/status" ] || fail "the pause did not wait for a key"
type_keys q
check_terminal_restored "the pause"
echo "pause: one key ended the game after $turns turns"

# The player ends the input (Ctrl-D) at the command prompt.
start_game 2
wait_for_prompt mode
type_keys 2 Enter Enter
wait_for_prompt menu
type_keys Enter
wait_for_prompt command
type_keys C-d
check_terminal_restored "end of input"
screen | grep -q "The input has ended." || fail "no end-of-input line"
echo "end of input: the game stopped and left the terminal as it was"
