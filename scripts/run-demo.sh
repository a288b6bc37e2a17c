#!/usr/bin/env bash
# The main job on the bundled example: the demo front end builds its unit
# and prints it; the C text is compiled with gcc and run, the assembly text
# is assembled with as --32, linked by gcc -m32 and run (under qemu-i386
# where the kernel cannot run 32-bit programs), and the Graphviz graph is
# rendered to SVG.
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

echo "==== Assembling, linking and running the assembly text ===="
as --32 -o "$out/demo-asm.o" "$out/demo.s"
gcc -m32 -no-pie -Wl,-z,noexecstack -o "$out/demo-asm" "$root/examples/demo/driver-asm.c" "$out/demo-asm.o"
if "$out/demo-asm" 2> /dev/null; then
    :
elif command -v qemu-i386 > /dev/null; then
    qemu-i386 "$out/demo-asm"
else
    echo "this machine runs no 32-bit programs and has no qemu-i386: not run"
fi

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
