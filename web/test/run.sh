#!/usr/bin/env bash
# Runs the browser tests in each browser engine installed: the game's
# behaviour (browser_test.mjs) and a player's games (games_test.mjs) in
# Chromium, Firefox and WebKit; what only Chromium can be made to do
# (chromium_test.mjs, and a phone's touch and a kept game's corners in
# phone_test.mjs, games_phone_test.mjs and kept_test.mjs); and the player's
# settings made the other engines' own way (settings_test.mjs). The tests
# serve the site on 127.0.0.1 themselves, from a subpath, as a static host
# would.
#
# The engines are Debian's: chromium; firefox-esr; and webkit2gtk-driver's
# WebKitWebDriver with WebKitGTK's MiniBrowser, which needs a display, so
# that Xvfb (xvfb) is started for it. An engine not installed is said and
# left out, and with none the run exits 77, which CTest counts as skipped;
# with CI=true either is a failure, as is a missing native game or a node
# module not installed (npm ci --prefix web installs them).
# Usage: run.sh SITE_DIR NODE_GAME NATIVE_GAME
set -euo pipefail
site=$(realpath "$1") node_game=$(realpath "$2") native_game=$3
web=$(cd "$(dirname "$0")/.." && pwd)
strict=${CI:-false}

# Says why the tests cannot run: a failure under CI, else a skip.
cannot() {
    if [ "$strict" = true ]; then
        echo "FAILED: $*" >&2
        exit 1
    fi
    echo "SKIPPED: $*"
    exit 77
}

# The native game, whose first turn the page must show byte for byte.
[ -x "$native_game" ] || cannot "no native game at $native_game to compare the page with"
# The node modules the tests drive the engines with, installed beforehand: a
# test fetches nothing.
absent=()
for module in puppeteer-core selenium-webdriver axe-core; do
    [ -d "$web/node_modules/$module" ] || absent+=("$module")
done
[ ${#absent[@]} -eq 0 ] ||
    cannot "the node modules ${absent[*]} are not installed: npm ci --prefix web"

export SITE_DIR=$site NODE_GAME=$node_game NATIVE_GAME=$native_game
export CHROMIUM=${CHROMIUM:-/usr/bin/chromium} FIREFOX=${FIREFOX:-/usr/bin/firefox-esr}
export MINIBROWSER=${MINIBROWSER:-/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)/webkit2gtk-4.1/MiniBrowser}
# The lines each scripted game takes, found once under node for all engines.
TEST_CACHE=$(mktemp -d)
export TEST_CACHE
started=()
# shellcheck disable=SC2317 # called by the trap
stop_all() {
    # The driver's browsers first, should a session be left open.
    for pid in "${started[@]}"; do
        pkill -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$TEST_CACHE"
}
trap stop_all EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until something listens on the port, or its process has gone.
wait_for_port() {
    for _ in $(seq 1 200); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null && return 0
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Starts Xvfb on a free display and WebKitWebDriver on a free port, for the
# WebKit tests; both are stopped when the run ends.
start_webkit() {
    local displays
    displays=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displays" 2>/dev/null &
    started+=($!)
    for _ in $(seq 1 100); do [ -s "$displays" ] && break; sleep 0.1; done
    DISPLAY=:$(head -n 1 "$displays")
    rm -f "$displays"
    [ "$DISPLAY" != : ] || return 1
    export DISPLAY
    local port
    port=$(free_port)
    WebKitWebDriver --host=127.0.0.1 --port="$port" >/dev/null 2>&1 &
    started+=($!)
    wait_for_port "$port" "$!" || return 1
    export WEBKIT_DRIVER_URL=http://127.0.0.1:$port
}

# The tests that failed in the TAP log, each with what it says of why.
failures_in() {
    awk -v engine="$1" '
        /^not ok / { out = 1; print "== failed in " engine ": " substr($0, 8); next }
        out && /^  \.\.\.$/ { out = 0; next }
        out { print }
    ' "$2"
}

ran=() missing=() failed=() failures=()
# Runs the test files given in the engine, and says how long it took; under
# CI a test skipped is a failure, as nothing CI runs may pass by not running.
run_engine() {
    local engine=$1 log status from=$SECONDS
    shift
    echo "== the browser tests in $engine"
    log=$(mktemp)
    status=0
    ENGINE=$engine node --test --test-reporter=tap "$@" | tee "$log" || status=$?
    if [ "$strict" = true ] && grep -Eq '^# (skipped|todo) [1-9]' "$log"; then
        echo "FAILED: tests skipped in $engine" >&2
        status=1
    fi
    # What failed is said again at the end, where a log cut to its tail
    # still shows it.
    [ "$status" -eq 0 ] || failures+=("$(failures_in "$engine" "$log")")
    rm -f "$log"
    echo "== $engine: $((SECONDS - from)) s"
    if [ "$status" -eq 0 ]; then ran+=("$engine"); else failed+=("$engine"); fi
}

if [ -x "$CHROMIUM" ]; then
    run_engine chromium "$web/test/browser_test.mjs" "$web/test/games_test.mjs" "$web/test/chromium_test.mjs" \
        "$web/test/kept_test.mjs" "$web/test/phone_test.mjs" "$web/test/games_phone_test.mjs"
else
    missing+=("chromium (apt-get install chromium)")
fi
if [ -x "$FIREFOX" ]; then
    run_engine firefox "$web/test/browser_test.mjs" "$web/test/games_test.mjs" "$web/test/settings_test.mjs"
else
    missing+=("firefox (apt-get install firefox-esr)")
fi
if ! command -v WebKitWebDriver >/dev/null || ! command -v Xvfb >/dev/null || [ ! -x "$MINIBROWSER" ]; then
    missing+=("webkit (apt-get install webkit2gtk-driver xvfb)")
elif start_webkit; then
    run_engine webkit "$web/test/browser_test.mjs" "$web/test/games_test.mjs" "$web/test/settings_test.mjs"
else
    echo "Xvfb or WebKitWebDriver did not start" >&2
    failed+=(webkit)
fi

echo "== the browser tests ran in: ${ran[*]:-no engine}"
[ ${#missing[@]} -eq 0 ] || echo "not installed, so not tested: ${missing[*]}"
[ ${#failures[@]} -eq 0 ] || printf '%s\n' "${failures[@]}"
[ ${#failed[@]} -eq 0 ] || { echo "FAILED in: ${failed[*]}" >&2; exit 1; }
[ ${#missing[@]} -eq 0 ] || [ "$strict" != true ] || { echo "FAILED: under CI every engine must run" >&2; exit 1; }
[ ${#ran[@]} -gt 0 ] || cannot "no browser engine installed"
