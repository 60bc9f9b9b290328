#!/usr/bin/env bash
# Checks a signed release as a player checks a download: minisign verifies
# SHA256SUMS.minisig with the public key, then sha256sum -c checks every
# file against the sums. Fails unless that passes, and unless one changed
# byte anywhere (in SHA256SUMS, in the signature, in a listed file), or
# another key, is refused at the step that must catch it.
# Usage: signature_test.sh DIST PUBLIC_KEY OTHER_PUBLIC_KEY VERSION
set -euo pipefail
dist=$(realpath "$1") public_key=$(realpath "$2") other_key=$(realpath "$3") version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What docs/releasing.md tells a player to run, in the download's folder: prints
# "signature" or "sums" for the step that refuses, nothing when all passes.
check() {
    local dir=$1 key=$2
    (cd "$dir" && minisign -V -q -p "$key" -m SHA256SUMS >/dev/null 2>&1) || {
        echo signature
        return
    }
    (cd "$dir" && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1) || echo sums
}

# Changes the byte in the middle of FILE to another value.
changeByte() {
    local file=$1 offset byte
    offset=$(($(stat -c %s "$file") / 2))
    byte=$(od -An -tu1 -j "$offset" -N 1 "$file" | tr -d ' ')
    # shellcheck disable=SC2059 # the format is the octal escape made here
    printf "\\$(printf '%03o' $((byte ^ 1)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

[ -f "$dist/SHA256SUMS.minisig" ] || fail "the release has no SHA256SUMS.minisig"
[ -z "$(check "$dist" "$public_key")" ] || fail "the signed release does not verify: $(check "$dist" "$public_key")"
trusted=$(cd "$dist" && minisign -V -Q -p "$public_key" -m SHA256SUMS)
[ "$trusted" = "tarnhold $version SHA256SUMS" ] || fail "the trusted comment is \"$trusted\""
echo "signature: SHA256SUMS.minisig verifies with the public key, and sha256sum -c passes"

# file changed, or "another key" | the step that must refuse
cases=(
    "SHA256SUMS|signature"
    "SHA256SUMS.minisig|signature"
    "tarnhold-$version.tar.gz|sums"
    "tarnhold_${version}_arm64.deb|sums"
    "another key|signature"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file step <<<"$case"
    rm -rf "$work/download"
    cp -r "$dist" "$work/download"
    key=$public_key
    if [ "$file" = "another key" ]; then
        key=$other_key
    else
        [ -f "$work/download/$file" ] || fail "the release has no $file"
        changeByte "$work/download/$file"
        ! cmp -s "$dist/$file" "$work/download/$file" || fail "$file did not change"
    fi
    refused=$(check "$work/download" "$key")
    [ "$refused" = "$step" ] || fail "$file: refused by \"${refused:-nothing}\", not by \"$step\""
    echo "signature: $file: refused by the $step check"
done
