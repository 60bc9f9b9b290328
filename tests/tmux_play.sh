# shellcheck shell=bash disable=SC2154
# A game at a terminal that tmux runs: the screen read with capture-pane,
# keys typed with send-keys, and the moves the terminal tests share. Sourced
# by terminal_test.sh and wine_console_test.sh, which set socket, session
# and limit (seconds that only a hang takes) and define fail.

prompts_file="$(dirname "${BASH_SOURCE[0]}")/prompts.txt"
# A prompt's text by its name in prompts.txt, less the blank it ends with,
# which a screen does not keep at the end of a line.
prompt_text() {
    local text
    text=$(sed -n "s/^$1 \"\(.*\)\"\$/\1/p" "$prompts_file")
    [ -n "$text" ] || fail "no prompt named $1 in $prompts_file"
    echo "${text% }"
}

screen() { tmux -L "$socket" capture-pane -p -t "$session"; }
# The last line with anything on it: none while the screen is blank, as it
# may be for a moment while a console redraws.
last_line() { screen | grep -v '^ *$' | tail -n 1 || true; }
type_keys() { tmux -L "$socket" send-keys -t "$session" "$@"; }

# Waits until the line the cursor stands on ends with the prompt named.
wait_for_prompt() {
    local end=$((SECONDS + limit)) text
    text=$(prompt_text "$1")
    while [ $SECONDS -lt $end ]; do
        case "$(last_line)" in *"$text") return 0 ;; esac
        sleep 0.05
    done
    fail "no prompt '$text' within $limit s"
}

# Chooses the mode and builds a house in the first turn, answering each
# prompt, one line at a time, once it is on the screen.
build_a_house_in_mode() {
    wait_for_prompt mode
    type_keys "$1" Enter
    wait_for_prompt begin
    type_keys Enter
    wait_for_prompt menu
    type_keys Enter
    wait_for_prompt command
    type_keys b Enter
    wait_for_prompt houses
    type_keys 1 Enter
    wait_for_prompt confirm
    type_keys y Enter
    wait_for_prompt command
    screen | grep -q "Building complete." || fail "no building"
}

# Ends every turn at once, Enter for the menu and Z for the command, until
# the game waits for its last key; counts the turns in turns.
end_turns_until_the_last_key() {
    turns=0
    local end=$((SECONDS + limit * 5)) line typed last_key menu command
    last_key=$(prompt_text lastKey)
    menu=$(prompt_text menu)
    command=$(prompt_text command)
    while [ $SECONDS -lt $end ]; do
        line=$(last_line)
        case "$line" in
        *"$last_key") break ;;
        *"$menu") type_keys Enter ;;
        *"$command") type_keys z Enter && turns=$((turns + 1)) ;;
        *) sleep 0.02 && continue ;;
        esac
        # Wait for the keys to show, so that nothing is typed twice.
        typed=$((SECONDS + limit))
        while [ "$(last_line)" = "$line" ] && [ $SECONDS -lt $typed ]; do
            sleep 0.02
        done
    done
    case "$(last_line)" in
    *"$last_key") ;;
    *) fail "the game did not end" ;;
    esac
}
