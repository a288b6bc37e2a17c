#!/usr/bin/env bash
# The main job on the bundled example: icrc reads examples/demo.icr and
# writes it as C, as 32-bit x86 assembly and as x86-64 assembly; each is built together with the C
# driver that the file carries in its "; DRIVER:" comments and run; the
# Graphviz graph is written and rendered to SVG.
#
# usage: run-demo.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
icrc=$build_dir/bin/icrc
demo=$root/examples/demo.icr
out=$build_dir/demo-output
mkdir -p "$out"

sed -n 's/^; DRIVER: //p' "$demo" > "$out/driver.c"

echo "==== icrc --emit=c --prelude examples/demo.icr ===="
"$icrc" --emit=c --prelude -o "$out/demo.c" "$demo"
cat "$out/demo.c"

echo "==== The C program, compiled with gcc, runs: ===="
gcc -w -o "$out/demo-c" "$out/demo.c" "$out/driver.c"
"$out/demo-c"

echo "==== icrc --emit=asm examples/demo.icr ===="
"$icrc" --emit=asm -o "$out/demo.s" "$demo"
cat "$out/demo.s"

echo "==== The assembly program, assembled with as --32 and linked with gcc -m32, runs: ===="
as --32 -o "$out/demo.o" "$out/demo.s"
gcc -m32 -w -o "$out/demo-asm" "$out/demo.o" "$out/driver.c"
# Where the kernel cannot run 32-bit programs, the emulator does.
if "$out/demo-asm" > "$out/demo-asm.out" 2>/dev/null; then
    cat "$out/demo-asm.out"
else
    qemu-i386 "$out/demo-asm"
fi

echo "==== icrc --emit=asm --target=x86-64 examples/demo.icr ===="
"$icrc" --emit=asm --target=x86-64 -o "$out/demo64.s" "$demo"
cat "$out/demo64.s"

echo "==== The x86-64 assembly program, linked with gcc, runs: ===="
gcc -w -o "$out/demo-x86-64" "$out/demo64.s" "$out/driver.c"
"$out/demo-x86-64"

echo "==== Graphviz ===="
"$icrc" --emit=dot -o "$out/demo.dot" "$demo"
echo "DOT text: $out/demo.dot"
# One graph per subprogram: -O writes each to a file of its own.
rm -f "$out"/demo.dot*.svg
dot -Tsvg -O "$out/demo.dot"
echo "SVG renderings, one per subprogram:" "$out"/demo.dot*.svg
