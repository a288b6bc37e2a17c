#!/usr/bin/env bash
# Runs the example front end of examples/demo/ from a build tree.
#
# usage: run-demo.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build_dir=${1:-build}
demo=$build_dir/examples/example_demo

if [ ! -x "$demo" ]; then
    echo "run-demo.sh: no demo front end in $build_dir yet (examples/demo/ is not written);"
    echo "run-demo.sh: the library itself is built in $build_dir."
    exit 0
fi
exec "$demo"
