#!/usr/bin/env bash
# Plays the first turns by ear: Orca, the screen reader, reads the page in
# Firefox ESR and in Chromium on a virtual display, keys are typed as a
# player types them, and orca_test.mjs checks what Orca spoke, from Orca's
# own debug log. Everything runs on a session bus of its own, with speech
# from espeak-ng through speech-dispatcher into a PulseAudio sink that
# plays nothing, and is stopped when the run ends.
#
# Needs: orca at-spi2-core dbus-x11 speech-dispatcher speech-dispatcher-espeak-ng
# espeak-ng pulseaudio xdotool xvfb, and the browsers.
# Usage: orca.sh SITE_DIR [ENGINE...]   (engines: firefox chromium; both if none)
set -euo pipefail
site=$(realpath "$1")
shift
engines=(firefox chromium)
[ $# -eq 0 ] || engines=("$@")
web=$(cd "$(dirname "$0")/.." && pwd)
for tool in orca Xvfb xdotool dbus-run-session speech-dispatcher pulseaudio; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
[ -d "$web/node_modules/puppeteer-core" ] || npm ci --prefix "$web" --no-audit --no-fund --loglevel=error

work=$(mktemp -d)
started=()
# ORCA_KEEP, if set, names a folder for the logs: Orca's, speech-dispatcher's.
stop_all() {
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "${ORCA_KEEP:-}" ]; then
        mkdir -p "$ORCA_KEEP"
        cp "$work"/*.log "$work"/*.out "$ORCA_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_all EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")

# Orca's own settings: the player's keys are not echoed, so that all it
# says comes from the page.
mkdir -p "$work/prefs" "$work/home" "$work/run"
chmod 700 "$work/run"
cat >"$work/prefs/user-settings.conf" <<'JSON'
{"general": {"enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,
  "enableEchoBySentence": false, "enableModifierKeys": false, "enableNavigationKeys": false,
  "enableActionKeys": false, "enablePrintableKeys": false, "enableFunctionKeys": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"], "enableKeyEcho": false,
  "enableEchoByCharacter": false, "enableEchoByWord": false, "enableEchoBySentence": false}}}
JSON

export ORCA_WORK=$work SITE_DIR=$site
status=0
for engine in "${engines[@]}"; do
    echo "== Orca in $engine"
    ORCA_ENGINE=$engine dbus-run-session -- bash -c '
        set -eu
        export HOME=$ORCA_WORK/home XDG_RUNTIME_DIR=$ORCA_WORK/run
        export GTK_A11Y=atspi GNOME_ACCESSIBILITY=1 ACCESSIBILITY_ENABLED=1 NO_AT_BRIDGE=0
        pids=()
        trap "kill \${pids[*]} 2>/dev/null || true" EXIT
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
            --load="module-null-sink sink_name=silent" --load=module-native-protocol-unix \
            >"$ORCA_WORK/pulse.log" 2>&1 &
        pids+=($!)
        speech-dispatcher --run-single --timeout 0 >"$ORCA_WORK/speechd.log" 2>&1 &
        pids+=($!)
        gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled true 2>/dev/null || true
        : >"$ORCA_WORK/orca-$ORCA_ENGINE.log"
        /usr/bin/python3 "'"$web"'/test/orca_logged.py" "$ORCA_WORK/orca-$ORCA_ENGINE.log" -u "$ORCA_WORK/prefs" >"$ORCA_WORK/orca.out" 2>&1 &
        pids+=($!)
        for _ in $(seq 1 150); do
            grep -q "SPEECH OUTPUT" "$ORCA_WORK/orca-$ORCA_ENGINE.log" && break
            sleep 0.2
        done
        ORCA_LOG=$ORCA_WORK/orca-$ORCA_ENGINE.log node --test --test-reporter=spec "'"$web"'/test/orca_test.mjs"
    ' || status=1
done
exit $status
