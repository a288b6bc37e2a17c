#!/usr/bin/env bash
# The README's recipe for the library alone: configure a fresh build of the
# source tree with the tests and benchmarks off, build and install it, and
# build the out-of-tree client against what was installed (run.sh does the
# installing and the client).
#
# usage: library-only.sh SOURCE_DIR CMAKE CXX
set -euo pipefail

source_dir=$1
cmake_bin=$2
cxx=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vornicr-libonly-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cmake_bin" -S "$source_dir" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DVORNICR_BUILD_TESTS=OFF -DVORNICR_BUILD_BENCH=OFF >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log" >&2; echo "library-only: configuring failed" >&2; exit 1; }
"$cmake_bin" --build "$work/build" -j2 >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; echo "library-only: building failed" >&2; exit 1; }
bash "$here/run.sh" "$work/build" "$cmake_bin" "$cxx" ""
