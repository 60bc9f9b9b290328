# shellcheck shell=bash disable=SC2154
# A game at a terminal that tmux runs: the screen read with capture-pane,
# keys typed with send-keys, and the moves the terminal tests share. Sourced
# by terminal_test.sh and wine_console_test.sh, which set socket, session
# and limit (seconds that only a hang takes) and define fail.

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
# The last line with anything on it: none while the screen is blank, as it
# may be for a moment while a console redraws.
last_line() { screen | grep -v '^ *$' | tail -n 1 || true; }
type_keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }

# Waits until the line the cursor stands on ends with the given prompt.
wait_for_prompt() {
    local end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        case "$(last_line)" in *"$1") return 0 ;; esac
        sleep 0.05
    done
    fail "no prompt '$1' within $limit s"
}

# Chooses the mode and builds a house in the first turn, answering each
# prompt, one line at a time, once it is on the screen.
build_a_house_in_mode() {
    wait_for_prompt "you'd like to play:"
    type_keys "$1" Enter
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
}

# Ends every turn at once, Enter for the menu and Z for the command, until
# the game waits for its last key; counts the turns in turns.
end_turns_until_the_last_key() {
    turns=0
    local end=$((SECONDS + limit * 5)) line typed
    while [ $SECONDS -lt $end ]; do
        line=$(last_line)
        case "$line" in
        *"Press any key to continue . . .") break ;;
        *"Press enter for command menu.") type_keys Enter ;;
        *"V to view resources):") type_keys z Enter && turns=$((turns + 1)) ;;
        *) sleep 0.02 && continue ;;
        esac
        # Wait for the keys to show, so that nothing is typed twice.
        typed=$((SECONDS + limit))
        while [ "$(last_line)" = "$line" ] && [ $SECONDS -lt $typed ]; do
            sleep 0.02
        done
    done
    case "$(last_line)" in
    *"Press any key to continue . . .") ;;
    *) fail "the game did not end" ;;
    esac
}
