#!/usr/bin/env bash
# Lighthouse's scores for the web page, on a phone and on a desktop, in
# Debian's Chromium. Reports only. Needs the web preset built and
# web/node_modules.
# Usage: bench/lighthouse.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
cmake --build --preset web >/dev/null
[ -d web/node_modules/lighthouse ] || npm ci --prefix web --no-audit --no-fund --loglevel=error
SITE_DIR="$top/build/web/site" CHROMIUM=${CHROMIUM:-/usr/bin/chromium} node web/test/lighthouse.mjs
