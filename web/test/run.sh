#!/usr/bin/env bash
# Runs the browser tests: the game's behaviour (browser_test.mjs) in Debian's
# Chromium, and what only Chromium can be made to do (chromium_test.mjs).
# The site is served on 127.0.0.1 by the tests themselves, from a subpath,
# as a static host would. Exits 77, which CTest counts as skipped, where
# Chromium is not installed or the native game is not built.
# Usage: run.sh SITE_DIR NODE_GAME [NATIVE_GAME]
set -euo pipefail
site=$(realpath "$1") node_game=$(realpath "$2")
web=$(cd "$(dirname "$0")/.." && pwd)
top=$(dirname "$web")

chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
    echo "SKIPPED: the browser tests need Chromium (apt-get install chromium)"
    exit 77
fi
# The native game, whose first turn the page must show byte for byte.
native_game=${3:-$top/build/play/tarnhold}
if [ ! -x "$native_game" ]; then
    echo "SKIPPED: the browser tests compare the page with the native game;" \
        "build it first: cmake --preset play && cmake --build --preset play"
    exit 77
fi
if [ ! -d "$web/node_modules/puppeteer-core" ]; then
    npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
fi

export SITE_DIR=$site NODE_GAME=$node_game NATIVE_GAME=$native_game CHROMIUM=$chromium
ENGINE=chromium node --test "$web/test/browser_test.mjs" "$web/test/chromium_test.mjs"
