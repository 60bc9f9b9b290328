#!/usr/bin/env bash
# Plays the game by ear: Orca, the screen reader, reads the page in
# Firefox ESR and in Chromium on a virtual display, keys are typed as a
# player types them, and orca_test.mjs checks what Orca spoke, from Orca's
# own debug log. Each engine runs on a session bus of its own, with speech
# from espeak-ng through speech-dispatcher into a PulseAudio sink that
# plays nothing; all of it is stopped when the run ends.
#
# Needs: orca at-spi2-core dbus-x11 speech-dispatcher speech-dispatcher-espeak-ng
# espeak-ng pulseaudio xdotool xvfb, and the browsers. A missing tool skips
# the run (exit 77), or fails it under CI=true.
# Usage: orca.sh SITE_DIR [ENGINE...]   (firefox, chromium; both if none)
# ORCA_KEEP, if set, names a folder to keep the logs in; ORCA_PATTERN runs
# only the tests whose names it matches; ORCA_GAME=whole plays a whole game
# by ear instead of the moments around the play.
# Each engine ends with a report of what was said per kind of answer.
set -euo pipefail
web=$(cd "$(dirname "$0")/.." && pwd)

# Inside the session bus: the sound sink, speech, Orca, then the test.
if [ "${1:-}" = --in-session ]; then
    engine=$2
    # A home and a runtime folder per engine, so that nothing one engine's
    # session started can stand in for the next one's.
    export HOME=$ORCA_WORK/$engine/home XDG_RUNTIME_DIR=$ORCA_WORK/$engine/run
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export GTK_A11Y=atspi GNOME_ACCESSIBILITY=1 ACCESSIBILITY_ENABLED=1 NO_AT_BRIDGE=0
    pids=()
    # shellcheck disable=SC2317 # called by the trap
    # Each stopped in turn, the last started first: Orca, stopped after its
    # speech, would start speech anew to say that it stops. Orca may not stop
    # on a plain kill; another cannot start while it runs.
    stop_session() {
        local at pid
        for ((at = ${#pids[@]} - 1; at >= 0; at--)); do
            pid=${pids[at]}
            kill "$pid" 2>/dev/null || continue
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
    }
    trap stop_session EXIT
    wait_for_socket() {
        for _ in $(seq 1 300); do
            [ -S "$1" ] && return
            sleep 0.1
        done
        echo "$2 did not start: its log is kept with ORCA_KEEP=DIR" >&2
        exit 1
    }
    # Speech is spoken, in its own time, as a player hears it: Orca reads a
    # page on from where speech got to. The sink takes any client of this
    # session; speech starts once the sink is there, Orca once speech is.
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --load="module-null-sink sink_name=silent" \
        --load="module-native-protocol-unix auth-anonymous=1" \
        >"$ORCA_WORK/pulse-$engine.log" 2>&1 &
    pids+=($!)
    wait_for_socket "$XDG_RUNTIME_DIR/pulse/native" pulseaudio
    speech-dispatcher --run-single --timeout 0 >"$ORCA_WORK/speechd-$engine.log" 2>&1 &
    pids+=($!)
    wait_for_socket "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" speech-dispatcher
    log=$ORCA_WORK/orca-$engine.log
    : >"$log"
    # Debian's Orca runs on the system's Python, whatever python3 is first.
    /usr/bin/python3 "$web/test/orca_logged.py" "$log" -u "$ORCA_WORK/prefs" \
        >"$ORCA_WORK/orca-$engine.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 300); do
        grep -q "SPEECH OUTPUT" "$log" && break
        sleep 0.2
    done
    grep -q "SPEECH OUTPUT" "$log" || { echo "Orca did not start: see orca-$engine.out" >&2; exit 1; }
    pattern=()
    [ -z "${ORCA_PATTERN:-}" ] || pattern=("--test-name-pattern=$ORCA_PATTERN")
    ORCA_ENGINE=$engine ORCA_LOG=$log node --test --test-reporter=tap "${pattern[@]}" "$web/test/orca_test.mjs"
    exit
fi

site=$(realpath "$1")
shift
engines=(firefox chromium)
[ $# -eq 0 ] || engines=("$@")
for tool in orca Xvfb xdotool dbus-run-session speech-dispatcher pulseaudio; do
    if ! command -v "$tool" >/dev/null; then
        [ "${CI:-false}" != true ] || { echo "FAILED: $tool is not installed" >&2; exit 1; }
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done
# The node module the test drives the browsers with, installed beforehand:
# a test fetches nothing.
if [ ! -d "$web/node_modules/puppeteer-core" ]; then
    [ "${CI:-false}" != true ] || { echo "FAILED: puppeteer-core is not installed: npm ci --prefix web" >&2; exit 1; }
    echo "SKIPPED: puppeteer-core is not installed: npm ci --prefix web"
    exit 77
fi

work=$(mktemp -d)
started=()
# shellcheck disable=SC2317 # called by the trap
stop_all() {
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${ORCA_KEEP:-}" ]; then
        mkdir -p "$ORCA_KEEP"
        cp "$work"/*.log "$work"/*.out "$ORCA_KEEP"/ 2>/dev/null || true
        for engine in "${engines[@]}"; do
            cp "$work/$engine/run/speech-dispatcher/log/speech-dispatcher.log" \
                "$ORCA_KEEP/speech-dispatcher-$engine.log" 2>/dev/null || true
        done
    fi
    rm -rf "$work"
}
trap stop_all EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# Orca's own settings: keys are not echoed, so that what it says comes
# from the page.
mkdir -p "$work/prefs"
cat >"$work/prefs/user-settings.conf" <<'JSON'
{"general": {"enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,
  "enableEchoBySentence": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"], "enableKeyEcho": false,
  "enableEchoByCharacter": false, "enableEchoByWord": false, "enableEchoBySentence": false}}}
JSON

export ORCA_WORK=$work SITE_DIR=$site
failed=()
for engine in "${engines[@]}"; do
    echo "== Orca in $engine"
    dbus-run-session -- bash "$0" --in-session "$engine" || failed+=("$engine")
done
[ ${#failed[@]} -eq 0 ] || { echo "FAILED in: ${failed[*]}" >&2; exit 1; }
