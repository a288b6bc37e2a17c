#!/usr/bin/env bash
# Runs the random-program test on fresh seeds: each program is emitted as C
# and as assembly, both are compiled and run, and both must compute what
# the IR means. Prints how many programs it checked.
#
#   scripts/random-programs.sh [COUNT] [BUILD_DIR]
#
# COUNT defaults to 1000. Further settings come from the environment:
#   VORNICR_RANDOM_TARGET=T      i386 (default: 8/32-bit integers, gcc -m32) or
#                                x86-64 (also 64-bit integers, FLOAT, DOUBLE and
#                                8-byte pointers; plain gcc, run natively)
#   VORNICR_RANDOM_FIRST_SEED=S  reproduce a run from its first seed
#   VORNICR_RANDOM_SIZE=K        program size, 1 (tiny) .. 8 (default 4)
#   VORNICR_RANDOM_DEPTH=D       deepest operator nesting of a source (default 3)
#   VORNICR_RANDOM_ASM=0         check the C path only
#   VORNICR_RANDOM_KEEP=DIR      keep the texts of failing programs
set -euo pipefail

count=${1:-1000}
build=${2:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ ! -x "$build/vornicr_tests" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build" -j2 --target vornicr_tests
fi

export VORNICR_RANDOM_SEEDS="$count"
export VORNICR_RANDOM_ASM="${VORNICR_RANDOM_ASM:-1}"
case "${VORNICR_RANDOM_TARGET:-i386}" in
    i386) test=CAndAssemblyAgreeWithTheIR ;;
    x86-64) test=X86_64CAndAssemblyAgreeWithTheIR ;;
    *) echo "random-programs.sh: VORNICR_RANDOM_TARGET must be i386 or x86-64" >&2; exit 2 ;;
esac
exec "$build/vornicr_tests" --gtest_filter="RandomPrograms.$test:RandomPrograms.NarrowDownAFault"
