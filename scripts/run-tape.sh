#!/usr/bin/env bash
# What the library is for, end to end: a front end of a small byte-tape
# language (examples/tape) is built the way any front end would build, against
# the installed package, and compiles examples/tape/hello.tape to C (built
# with gcc) and to 32-bit x86 assembly (as --32, gcc -m32, run under
# qemu-i386 where the kernel cannot run it). Both programs get the same
# input and must print the same expected text.
#
# usage: run-tape.sh [BUILD_DIR [CMAKE [CXX [SANITIZER FLAGS (;-separated)]]]]
set -euo pipefail

build_dir=$(cd "${1:-build}" && pwd)
cmake_bin=${2:-cmake}
cxx=${3:-c++}
flags=${4:-}
flags=${flags//;/ }
root=$(cd "$(dirname "$0")/.." && pwd)
tape=$root/examples/tape
out=$build_dir/tape-output
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/vornicr-tape-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "run-tape: $*" >&2; exit 1; }
# Runs a step quietly, showing its log only when it fails.
quiet() {
    local what=$1; shift
    "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; fail "$what failed"; }
}

echo "==== The library, installed into a scratch prefix ===="
quiet "installing the library" "$cmake_bin" --install "$build_dir" --prefix "$work/prefix"

echo "==== examples/tape, built against the installed package with find_package ===="
quiet "configuring the tape front end" "$cmake_bin" -S "$tape" -B "$work/tape-build" \
    -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
quiet "building the tape front end" "$cmake_bin" --build "$work/tape-build"
tapec=$work/tape-build/tapec

echo "==== The program: examples/tape/hello.tape ===="
cat "$tape/hello.tape"
input="a byte tape of our own"
printf 'Hi!\n%s\n' "$input" >"$out/expected.txt"

echo "==== tapec --emit=c, compiled with gcc, runs: ===="
quiet "tapec --emit=c" "$tapec" --emit=c "$tape/hello.tape" "$out/hello.c"
quiet "compiling the C text" gcc -w -o "$out/hello-c" "$out/hello.c"
echo "$input" | "$out/hello-c" | tee "$out/c.txt"
diff -u "$out/expected.txt" "$out/c.txt" >&2 || fail "the C program printed something else"

echo "==== tapec --emit=asm, assembled with as --32 and linked with gcc -m32, runs: ===="
quiet "tapec --emit=asm" "$tapec" --emit=asm "$tape/hello.tape" "$out/hello.s"
quiet "assembling" as --32 -o "$out/hello.o" "$out/hello.s"
quiet "linking" gcc -m32 -no-pie -Wl,-z,noexecstack -o "$out/hello-asm" "$out/hello.o"
# Where the kernel cannot run 32-bit programs, the emulator does.
runner=()
"$out/hello-asm" </dev/null >/dev/null 2>&1 || runner=(qemu-i386)
echo "$input" | "${runner[@]}" "$out/hello-asm" | tee "$out/asm.txt"
diff -u "$out/expected.txt" "$out/asm.txt" >&2 || fail "the assembly program printed something else"
echo "Both programs printed what hello.tape says. Texts and programs: $out"
