#!/usr/bin/env bash
# Installs the Debian package, plays a short game with the installed
# tarnhold, reads its manual page, and removes the package again. Needs root.
# Usage: package_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

dpkg-deb -f "$deb" Section | grep -qx games || fail "section is not games"
dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "no dependencies on shared libraries"
dpkg -i "$deb" >/dev/null
trap 'dpkg -r tarnhold >/dev/null 2>&1 || true' EXIT

[ "$(command -v tarnhold)" = /usr/bin/tarnhold ] || fail "tarnhold is not on the path"
out=$(printf '2\n\n\nb 1 y\nv\nz\n' | tarnhold)
grep -q "Building complete." <<<"$out" || fail "the installed game did not build a house"
grep -q "Houses    4" <<<"$out" || fail "the house is not in the overview"
grep -q ">>TURN 2 : SUMMER, YEAR 1" <<<"$out" || fail "the second turn did not begin"
[ "$(tail -n 1 <<<"$out")" = "The input has ended." ] || fail "no end-of-input line"

page=$(man -l /usr/share/man/man6/tarnhold.6 2>&1)
grep -q "TARNHOLD(6)" <<<"$page" || fail "the manual page does not render"
grep -q "EXIT STATUS" <<<"$page" || fail "the manual page has no exit status"
[ -f /usr/share/doc/tarnhold/LICENSE ] || fail "no licence"

dpkg -r tarnhold >/dev/null
trap - EXIT
[ ! -e /usr/bin/tarnhold ] || fail "removal left the game behind"
echo "package: installed, played, manual read, removed"
