#!/usr/bin/env bash
# Makes the release twice, from two clones of the last commit at folders of
# different depths, under different umasks and time zones, one after the
# other and, when run by root, as two users, the first signed with a
# throwaway minisign key and the second unsigned; fails unless both give the
# same SHA256SUMS, and prints diffoscope's report of every file that differs.
# Then checks the first release: the six files and the signature, which
# verifies and refuses a changed byte (signature_test.sh), the secret key
# copied nowhere, sha256sum -c, lintian-clean packages, no build folder named
# inside any file, the source tarball holding exactly the tracked files and
# the commit's time, building and playing from the unpacked tarball with the
# play preset, and the arm64 package played under qemu-user against the
# amd64 one (arm64_test.sh). Then a changelog naming another version, and a
# secret key that is missing or inside the checkout, must stop the release,
# and once the repository holds a public key, a release signed with another
# key is refused. Last, the Windows zip under Wine.
# Usage: release_test.sh [CHECKOUT]   (by default the one this script is in)
set -euo pipefail
checkout=$(realpath "${1:-$(dirname "$0")/..}")
work=$(mktemp -d /tmp/tarnhold-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A check whose tool is missing is said to be skipped; under CI (CI=true)
# it fails, as nothing CI runs may pass by not running.
skip_without() {
    [ "${CI:-}" != true ] || fail "CI=true and $1 is missing: $2"
    echo "SKIPPED: $1 is missing: $2"
}

# Makes the release in a fresh clone at folder $1 under umask $2, in time
# zone $3, as the user $4 when given (root runs the command as another user
# with setpriv), signed with the secret key $5 when given; its log is kept
# beside it and shown when it fails.
release() {
    local dir=$1 mask=$2 zone=$3 user=${4:-} key=${5:-}
    (umask 022 && mkdir -p "$(dirname "$dir")")
    # No hard links into the checkout's objects: the clone may be handed to
    # another user.
    git clone -q --no-local "$checkout" "$dir"
    local as=()
    if [ -n "$user" ]; then
        chown -R "$user" "$dir"
        as=(setpriv --reuid="${user%:*}" --regid="${user#*:}" --clear-groups env HOME="$dir")
    fi
    local start=$SECONDS
    if ! (umask "$mask" && cd "$dir" &&
        TZ=$zone LC_ALL=C.UTF-8 TARNHOLD_SIGNING_KEY=$key "${as[@]}" cmake --workflow --preset release) \
        >"$dir.log" 2>&1; then
        tail -n 60 "$dir.log" >&2
        fail "the release in $dir failed"
    fi
    echo "release: made in $dir (umask $mask, TZ=$zone, user $(stat -c %U "$dir/build/dist")) in $((SECONDS - start)) s"
}

first=$work/a
second=$work/second/clone/at/a/deeper/folder
other_user=
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    other_user=65534:65534 # nobody
    chmod 755 "$work"
fi
# A throwaway key pair without a password, kept outside both clones, and a
# second public key, which must not verify the release.
keys=$work/keys
mkdir "$keys"
minisign -G -W -p "$keys/tarnhold.pub" -s "$keys/tarnhold.key" >/dev/null
minisign -G -W -p "$keys/other.pub" -s "$keys/other.key" >/dev/null
release "$first" 0022 UTC "" "$keys/tarnhold.key"
# In a zone 12:45 ahead of UTC, which needs no time zone database.
release "$second" 0077 CHAST-12:45 "$other_user"
dist=$first/build/dist

if ! cmp -s "$dist/SHA256SUMS" "$second/build/dist/SHA256SUMS"; then
    diff "$dist/SHA256SUMS" "$second/build/dist/SHA256SUMS" || true
    while read -r sum file; do
        grep -qx "$sum  $file" "$second/build/dist/SHA256SUMS" && continue
        echo "== diffoscope $file"
        diffoscope --text - "$dist/$file" "$second/build/dist/$file" || true
    done <"$dist/SHA256SUMS"
    fail "two releases of the same commit differ"
fi
echo "release: both releases have the same SHA256SUMS"
sed 's/^/  | /' "$dist/SHA256SUMS"

version=$(sed -n 's/^project(tarnhold VERSION \([0-9.]*\).*/\1/p' "$first/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
expected=$(printf '%s\n' SHA256SUMS "tarnhold-$version-web.zip" "tarnhold-$version-win64.zip" \
    "tarnhold-$version.tar.gz" "tarnhold_${version}_amd64.deb" "tarnhold_${version}_arm64.deb")
[ "$(cd "$second/build/dist" && LC_ALL=C ls)" = "$expected" ] ||
    fail "the unsigned build/dist holds $(ls "$second/build/dist")"
[ "$(cd "$dist" && LC_ALL=C ls)" = "$(printf '%s\n' "$expected" SHA256SUMS.minisig | LC_ALL=C sort)" ] ||
    fail "the signed build/dist holds $(ls "$dist")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c fails"
[ "$(wc -l <"$dist/SHA256SUMS")" = 5 ] || fail "SHA256SUMS does not have one line per file"

# Signed when given a key, and said once when not.
unsigned='Release: unsigned: TARNHOLD_SIGNING_KEY names no minisign secret key'
[ "$(grep -c "$unsigned" "$second.log")" = 1 ] || fail "the unsigned release does not say so once"
! grep -q "$unsigned" "$first.log" || fail "the signed release says it is unsigned"
bash "$(dirname "$0")/signature_test.sh" "$dist" "$keys/tarnhold.pub" "$keys/other.pub" "$version"
# The secret key, by its contents or its path, in no file of the clone, its
# build folders or the release.
secret=$(sed -n 2p "$keys/tarnhold.key")
if grep -r -a -l -F -e "$secret" -e "$keys" "$first"; then
    fail "the files above hold the secret key or name it"
fi
echo "release: the secret key is copied nowhere"

# Every file of the release unpacked, to look inside.
open=$work/open
mkdir -p "$open/deb" "$open/deb-arm64" "$open/win" "$open/web" "$open/source"
dpkg-deb -x "$dist/tarnhold_${version}_amd64.deb" "$open/deb"
dpkg-deb -x "$dist/tarnhold_${version}_arm64.deb" "$open/deb-arm64"
unzip -q "$dist/tarnhold-$version-win64.zip" -d "$open/win"
unzip -q "$dist/tarnhold-$version-web.zip" -d "$open/web"
tar -xzf "$dist/tarnhold-$version.tar.gz" -C "$open/source"
[ -x "$open/deb/usr/games/tarnhold" ] || fail "the package has no /usr/games/tarnhold"
if command -v lintian >/dev/null; then
    status=0
    lintian --fail-on error,warning "$dist/tarnhold_${version}_amd64.deb" >"$work/lintian.log" 2>&1 ||
        status=$?
    grep -v '^running with root privileges' "$work/lintian.log" || true
    [ "$status" = 0 ] || fail "lintian finds errors or warnings in the released package"
else
    skip_without lintian "the released package is not checked by lintian"
fi
for file in tarnhold.exe README.txt LICENSE.txt; do
    [ -f "$open/win/tarnhold-$version-win64/$file" ] || fail "the Windows zip has no $file"
done
for file in index.html tarnhold.js tarnhold.wasm; do
    [ -f "$open/web/$file" ] || fail "the web zip has no $file at its top"
done
[ ! -e "$open/web/tarnhold_node.js" ] || fail "the web zip holds the node build"
# Neither clone's folder may appear in any file made from it.
for clone in "$first" "$second"; do
    if grep -r -a -l -F "$clone" "$open"; then
        fail "the files above name the build folder $clone"
    fi
done
echo "release: six files, sha256sum -c passes, no build folder named inside them"

# The tarball: the commit's tracked files under tarnhold-<version>/, with its
# time for builds that have no git history.
source=$open/source/tarnhold-$version
[ "$(ls "$open/source")" = "tarnhold-$version" ] || fail "the tarball has more than one top folder"
diff <(git -C "$first" ls-files | LC_ALL=C sort) \
    <(cd "$source" && find . -type f -printf '%P\n' | LC_ALL=C sort) ||
    fail "the tarball does not hold exactly the tracked files"
[ "$(grep -x '[0-9][0-9]*' "$source/cmake/source_date_epoch")" = "$(git -C "$first" log -1 --format=%ct)" ] ||
    fail "the tarball does not carry the last commit's time"
(cd "$source" && cmake --preset play >/dev/null && cmake --build --preset play >/dev/null) ||
    fail "the tarball does not build with the play preset"
out=$(printf '2\n\n\nb 1 y\nv\nz\n' | "$source/build/play/tarnhold")
grep -q "Building complete." <<<"$out" || fail "the tarball's game did not build a house"
grep -q "Houses    4" <<<"$out" || fail "the house is not in the tarball's game's overview"
grep -q ">>TURN 2 : SUMMER, YEAR 1" <<<"$out" || fail "the tarball's game did not reach the second turn"
[ "$(tail -n 1 <<<"$out")" = "The input has ended." ] || fail "the tarball's game did not end with the input"
echo "release: the source tarball holds the tracked files, builds with the play preset and plays"

# The arm64 package, and its program under emulation against the amd64 one.
bash "$(dirname "$0")/arm64_test.sh" "$dist/tarnhold_${version}_arm64.deb" "$dist/tarnhold_${version}_amd64.deb"

# The changelog's newest entry must name the project's version.
sed -i "1s/($version)/($version.1)/" "$second/packaging/debian/changelog"
if (cd "$second" && cmake --preset release) >"$work/mismatch.log" 2>&1; then
    fail "the release configures with a changelog for version $version.1"
fi
# CMake folds its messages into lines.
tr -s ' \n' '  ' <"$work/mismatch.log" | grep -q "names version $version.1, but" || {
    cat "$work/mismatch.log" >&2
    fail "no clear message for a changelog naming another version"
}
echo "release: refused with a changelog naming version $version.1"

# A secret key that is not there, or that lies inside the checkout, stops the
# release before anything is built or removed.
cp "$keys/tarnhold.key" "$first/tarnhold.key"
for key in "$keys/missing.key" "$first/tarnhold.key"; do
    if (cd "$first" && TARNHOLD_SIGNING_KEY=$key cmake --workflow --preset release) >"$work/key.log" 2>&1; then
        fail "the release was made with the secret key $key"
    fi
    tr -s ' \n' '  ' <"$work/key.log" | grep -q -e "names no file" -e "is inside the checkout" || {
        cat "$work/key.log" >&2
        fail "no clear message for the secret key $key"
    }
    [ -f "$dist/SHA256SUMS.minisig" ] || fail "the refused release removed the release before it"
done
rm "$first/tarnhold.key"
echo "release: refused with a secret key that is missing or inside the checkout"

# Once the repository holds the maintainers' public key, the release checks
# its signature with it: another key's is refused, the right one's passes.
cp "$keys/other.pub" "$first/packaging/tarnhold.pub"
if (cd "$first" && TARNHOLD_SIGNING_KEY=$keys/tarnhold.key cmake --workflow --preset release) \
    >"$work/pub.log" 2>&1; then
    fail "the release was signed with a key other than packaging/tarnhold.pub"
fi
tr -s ' \n' '  ' <"$work/pub.log" | grep -q "does not verify with packaging/tarnhold.pub" || {
    cat "$work/pub.log" >&2
    fail "no clear message for a release signed with another key"
}
[ ! -e "$dist/SHA256SUMS.minisig" ] || fail "a signature by another key was left in build/dist"
cp "$keys/tarnhold.pub" "$first/packaging/tarnhold.pub"
(cd "$first" && TARNHOLD_SIGNING_KEY=$keys/tarnhold.key cmake --workflow --preset release) \
    >"$work/pub.log" 2>&1 || {
    tail -n 40 "$work/pub.log" >&2
    fail "the release signed with the key of packaging/tarnhold.pub failed"
}
(cd "$dist" && minisign -V -q -p "$keys/tarnhold.pub" -m SHA256SUMS) || fail "the signature does not verify"
echo "release: checked against packaging/tarnhold.pub, refused when signed with another key"

# The released Windows zip, zipped here rather than by cpack, plays as the
# tarball's game does.
if command -v wine >/dev/null; then
    bash "$(dirname "$0")/wine_test.sh" "$dist/tarnhold-$version-win64.zip" "$source/build/play/tarnhold"
else
    skip_without wine "the released Windows zip is not played"
fi
