#!/usr/bin/env bash
# Runs the browser tests: serves the built site on 127.0.0.1 from a subpath,
# as a static host would, and drives Debian's Chromium at it with
# puppeteer-core. Exits 77, which CTest counts as skipped, where Chromium is
# not installed or the native game (the play preset) is not built.
# Usage: run.sh SITE_DIR NODE_GAME
set -euo pipefail
site=$(realpath "$1") node_game=$(realpath "$2")
web=$(cd "$(dirname "$0")/.." && pwd)
top=$(dirname "$web")

chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
    echo "SKIPPED: the browser tests need Chromium (apt-get install chromium)"
    exit 77
fi
# The native game, whose first turn the page must show byte for byte, is
# built beforehand (.ci/run does), not inside the test.
native_game=$top/build/play/tarnhold
if [ ! -x "$native_game" ]; then
    echo "SKIPPED: the browser tests compare the page with the native game;" \
        "build it first: cmake --preset play && cmake --build --preset play"
    exit 77
fi
if [ ! -d "$web/node_modules/puppeteer-core" ]; then
    npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
fi

# The site's parent folder is served, so the page loads from /site/: all its
# paths must be relative.
# shellcheck source=web/test/serve.sh
source "$web/test/serve.sh"
serve_folder "$(dirname "$site")"

SITE_URL="http://127.0.0.1:$port/$(basename "$site")/" SITE_DIR="$site" NODE_GAME="$node_game" \
    NATIVE_GAME="$native_game" CHROMIUM="$chromium" \
    node "$web/test/browser_test.mjs"
SITE_DIR="$site" NODE_GAME="$node_game" CHROMIUM="$chromium" node "$web/test/kept_test.mjs"
SITE_URL="http://127.0.0.1:$port/$(basename "$site")/" CHROMIUM="$chromium" NATIVE_GAME="$native_game" node "$web/test/phone_test.mjs"
