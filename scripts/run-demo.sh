#!/usr/bin/env bash
# The main job on the bundled example: the demo front end builds its unit
# and prints it; the C text is compiled with gcc and run, and the Graphviz
# graph is rendered to SVG.
#
# usage: run-demo.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
out=$build_dir/demo-output
mkdir -p "$out"

"$build_dir/examples/example_demo" "$out"

echo "==== Compiling the C text with gcc and running it ===="
gcc -w -o "$out/demo" -I "$out" "$root/examples/demo/driver.c"
"$out/demo"

echo "==== Graphviz ===="
echo "DOT text: $out/demo.dot"
if command -v dot > /dev/null; then
    # One graph per subprogram: -O writes each to a file of its own.
    rm -f "$out"/demo.dot*.svg
    dot -Tsvg -O "$out/demo.dot"
    echo "SVG renderings (one per subprogram):" "$out"/demo.dot*.svg
else
    echo "dot is not installed: no SVG rendering"
fi
