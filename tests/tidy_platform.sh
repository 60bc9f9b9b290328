#!/usr/bin/env bash
# Runs clang-tidy on the files of a cross build (Windows with MinGW-w64, the
# page with emscripten), with that build's compile commands. clang-tidy does
# not know the cross compiler's own header folders, so they are asked of the
# compiler and handed over, with the target when the compiler names none;
# not the compiler's own built-in headers, where clang-tidy has its own.
# Usage: tidy_platform.sh BUILD_DIR [--target=TRIPLE] FILE...
set -euo pipefail
build=$1
shift
extra=()
if [[ ${1:-} == --target=* ]]; then
    extra+=("--extra-arg-before=$1")
    shift
fi
compiler=$(sed -n 's/^ *"command": "\([^ ]*\) .*/\1/p' "$build/compile_commands.json" | head -n 1)
while read -r dir; do
    case $dir in
    */gcc/*/include | */gcc/*/include-fixed | */lib/clang/*/include) ;;
    *) extra+=("--extra-arg=-isystem$dir") ;;
    esac
done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./{/^ /s/^ //p}')
clang-tidy -p "$build" --quiet "${extra[@]}" "$@"
