#!/usr/bin/env bash
# Checks the Debian package with lintian, installs it, plays a short game
# with the installed /usr/games/tarnhold, reads its manual page with man, and
# removes the package again, leaving no file behind. Needs root.
# Usage: package_test.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# lintian refuses no root, but says it would rather not run as root.
lintian --fail-on error,warning --info "$deb" 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian reports errors or warnings"
dpkg-deb -f "$deb" Section | grep -qx games || fail "section is not games"
dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "no dependencies on shared libraries"

dpkg -i "$deb" >/dev/null
trap 'dpkg -r tarnhold >/dev/null 2>&1 || true' EXIT
files=$(dpkg -L tarnhold)
grep -qx /usr/games/tarnhold <<<"$files" || fail "the game is not in /usr/games"
grep -qx /usr/share/man/man6/tarnhold.6.gz <<<"$files" || fail "no compressed manual page"
grep -qx /usr/share/doc/tarnhold/copyright <<<"$files" || fail "no copyright file"
grep -qx /usr/share/doc/tarnhold/changelog.gz <<<"$files" || fail "no changelog"

out=$(printf '2\n\n\nb 1 y\nv\nz\n' | /usr/games/tarnhold)
grep -q "Building complete." <<<"$out" || fail "the installed game did not build a house"
grep -q "Houses    4" <<<"$out" || fail "the house is not in the overview"
grep -q ">>TURN 2 : SUMMER, YEAR 1" <<<"$out" || fail "the second turn did not begin"
[ "$(tail -n 1 <<<"$out")" = "The input has ended." ] || fail "no end-of-input line"

page=$(MANPAGER=cat MANWIDTH=80 man 6 tarnhold 2>&1)
grep -q "TARNHOLD(6)" <<<"$page" || fail "man 6 tarnhold does not show the manual page"
grep -q "EXIT STATUS" <<<"$page" || fail "the manual page has no exit status"

dpkg -r tarnhold >/dev/null
trap - EXIT
while read -r file; do
    [ -d "$file" ] && continue # shared folders such as /usr/games stay
    [ ! -e "$file" ] || fail "removal left $file behind"
done <<<"$files"
[ ! -e /usr/share/doc/tarnhold ] || fail "removal left /usr/share/doc/tarnhold behind"
! dpkg -s tarnhold >/dev/null 2>&1 || fail "the package is still installed"
echo "package: lintian clean, installed, played, manual read, removed without a trace"
