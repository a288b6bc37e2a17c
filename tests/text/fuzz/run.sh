#!/usr/bin/env bash
# Builds the IR text reader's fuzz target with clang and runs it.
#
# usage: run.sh BUILD_DIR SECONDS
#
# The examples and every input in regressions/ are the seed corpus; new
# corpus entries go to BUILD_DIR/corpus, never into the source tree. When
# the fuzzer finds a crash it stops, the run fails, and the input is left
# in BUILD_DIR/artifacts/: copy it into regressions/ (where the unit tests
# read it on every run) and fix the reader.
set -euo pipefail

build_dir=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)

cmake -S "$here" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build_dir" -j2 >/dev/null

mkdir -p "$build_dir/corpus" "$build_dir/artifacts"
ASAN_OPTIONS=detect_leaks=1 "$build_dir/ir_text_fuzzer" \
    "$build_dir/corpus" "$root/examples" "$here/regressions" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/artifacts/" -print_final_stats=1 2>&1 | tail -n 25
