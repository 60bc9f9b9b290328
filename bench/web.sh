#!/usr/bin/env bash
# The web page's budgets beside the native game: what the page loads, its
# start-up, and one 100-turn scripted game in the page, under node and
# native, a paste of many lines, what an answer costs in a long game, and a
# whole game's saved file and link, and how quickly it is watched. A budget
# missed is reported; a kept game that does not come back fails. Needs
# Chromium (Firefox too, where installed); builds the native game and the
# site, the site handed the native game so as to build none of its own, and
# installs web/node_modules if they are not.
# Usage: bench/web.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --preset play >/dev/null
cmake --build --preset play >/dev/null
cmake --preset web -DTARNHOLD_NATIVE_GAME="$top/build/play/tarnhold" >/dev/null
cmake --build --preset web >/dev/null
[ -d web/node_modules/puppeteer-core ] || npm ci --prefix web --no-audit --no-fund --loglevel=error
work=$top/build/bench-web
mkdir -p "$work"
bash bench/workloads.sh "$work"

# shellcheck source=web/test/serve.sh
source "$top/web/test/serve.sh"
serve_folder build/web
SITE_DIR=build/web/site SITE_URL="http://127.0.0.1:$port/site/" NODE_GAME=build/web/tarnhold_node.js \
    NATIVE_GAME=build/play/tarnhold CHROMIUM=${CHROMIUM:-/usr/bin/chromium} SCRIPT="$work/score.txt" \
    node web/test/bench.mjs
# A paste of many lines, against the node flavour, and the page's longest
# task meanwhile, in Chromium and, where it is installed, Firefox.
engines=chromium
[ ! -x "${FIREFOX:-/usr/bin/firefox-esr}" ] || engines=chromium,firefox
SITE_DIR=build/web/site NODE_GAME=build/web/tarnhold_node.js CHROMIUM=${CHROMIUM:-/usr/bin/chromium} \
    FIREFOX=${FIREFOX:-/usr/bin/firefox-esr} BENCH_ENGINES=$engines node web/test/bench_paste.mjs
# What an answer costs early and late in a long game.
SITE_URL="http://127.0.0.1:$port/site/" CHROMIUM=${CHROMIUM:-/usr/bin/chromium} node web/test/bench_answers.mjs
# A whole game's saved file and link, and watching it.
SITE_DIR=build/web/site SITE_URL="http://127.0.0.1:$port/site/" CHROMIUM=${CHROMIUM:-/usr/bin/chromium} \
    node web/test/bench_games.mjs
