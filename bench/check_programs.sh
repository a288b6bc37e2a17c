#!/usr/bin/env bash
# Keeps the code-speed programs valid: each bench/programs/*.icr runs on a
# small size in the interpreter (icrc --run) and as its C text built by
# gcc, and both must print the same.
#
#   bench/check_programs.sh ICRC [SIZE]     (SIZE defaults to 20)
set -euo pipefail
icrc=${1:?usage: check_programs.sh ICRC [SIZE]}
size=${2:-20}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for icr in "$here"/programs/*.icr; do
    name=$(basename "$icr" .icr)
    "$icrc" --run "$icr" -- "$size" >"$work/$name.interp"
    "$icrc" --emit=c --target=x86-64 --prelude -o "$work/$name.c" "$icr"
    gcc -O0 -o "$work/$name" "$work/$name.c"
    "$work/$name" "$size" >"$work/$name.c.out"
    if [ ! -s "$work/$name.interp" ] || ! cmp -s "$work/$name.interp" "$work/$name.c.out"; then
        echo "$name: the interpreter and the C build print different things:" >&2
        diff "$work/$name.interp" "$work/$name.c.out" >&2 || true
        status=1
    else
        echo "$name: $(cat "$work/$name.interp")"
    fi
done
exit $status
