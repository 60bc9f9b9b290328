#!/usr/bin/env bash
# A copy of the source without its git history, as a plain copy of the files
# or an unpacked tarball is, configures the package presets: the packages'
# date then comes from the newest entry of the Debian changelog, the same
# second as Debian's own dpkg-parsechangelog takes from it.
# Usage: source_copy_test.sh [PRESET...]   (deb and windows without one)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(deb windows)

# The files git knows, as they are in the working tree: no .git, and
# cmake/source_date_epoch as committed, which git archive would fill in.
(cd "$top" && git ls-files -z | xargs -0 cp --parents -t "$work")
[ ! -e "$work/.git" ] || fail "the copy has a git history"
expected=$(dpkg-parsechangelog -l "$top/packaging/debian/changelog" -STimestamp)
for preset in "${presets[@]}"; do
    (cd "$work" && env -u SOURCE_DATE_EPOCH cmake --preset "$preset" >"$work/$preset.log" 2>&1) ||
        fail "the $preset preset does not configure without git: $(tail -n 5 "$work/$preset.log")"
    date=$(sed -n 's/.*set(ENV{SOURCE_DATE_EPOCH} \([0-9]*\)).*/\1/p' \
        "$work/build/$preset/CPackSourceDate.cmake")
    [ "$date" = "$expected" ] ||
        fail "$preset: packages dated $date, the changelog's newest entry $expected"
    echo "$preset: configured without git, packages dated $date, as the changelog says"
done
