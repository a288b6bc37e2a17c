#!/usr/bin/env bash
# Code speed: each program of bench/programs/*.icr (IR text for x86-64) is
# built from the IR as C, compiled by gcc -O0, gcc -O2 and tcc, and as
# x86-64 assembly linked by gcc; every build runs natively (best wall time
# of RUNS runs, default 3) and must print the same as the others. Prints the
# times, the ratios asm/gcc-O0, asm/gcc-O2 and asm/tcc, and their geometric
# means. While icrc has no x86-64 assembly output the assembly column is
# left out, with a note.
#
#   bench/code_speed.sh BUILD_DIR [PROGRAM.icr...]
set -euo pipefail
build=${1:?usage: code_speed.sh BUILD_DIR [PROGRAM.icr...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
icrc=$(cd "$build" && pwd)/bin/icrc
runs=${RUNS:-3}
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$here"/programs/*.icr)
command -v tcc >/dev/null || { echo "code_speed: tcc is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The best wall seconds of $runs runs of a program; its output goes to $2.
best_time() {
    local exe=$1 out=$2 best=""
    for ((r = 0; r < runs; r++)); do
        local start=$EPOCHREALTIME
        "$exe" >"$out"
        local end=$EPOCHREALTIME
        best=$(awk -v a="$start" -v b="$end" -v best="$best" 'BEGIN { t = b - a; print (best == "" || t < best) ? t : best }')
    done
    echo "$best"
}

# Builds one program every way; prints "NAME T_O0 T_O2 T_TCC T_ASM" (T_ASM
# is "-" when there is no assembly).
measure() {
    local icr=$1 name
    name=$(basename "$icr" .icr)
    "$icrc" --emit=c --target=x86-64 --prelude -o "$work/$name.c" "$icr"
    gcc -O0 -w -o "$work/$name.O0" "$work/$name.c"
    gcc -O2 -w -o "$work/$name.O2" "$work/$name.c"
    tcc -w -o "$work/$name.tcc" "$work/$name.c"
    local builds=(O0 O2 tcc)
    if "$icrc" --emit=asm --target=x86-64 -o "$work/$name.s" "$icr" 2>"$work/$name.asm-error"; then
        gcc -o "$work/$name.asm" "$work/$name.s"
        builds+=(asm)
    elif [ ! -e "$work/asm-note" ]; then
        echo "note: no assembly column: $(head -1 "$work/$name.asm-error")" >&2
        : >"$work/asm-note"
    fi
    local line=$name
    for b in "${builds[@]}"; do
        line+=" $(best_time "$work/$name.$b" "$work/$name.$b.out")"
        if ! cmp -s "$work/$name.O0.out" "$work/$name.$b.out"; then
            echo "code_speed: $name: the $b build prints something else than gcc -O0:" >&2
            diff "$work/$name.O0.out" "$work/$name.$b.out" >&2 || true
            exit 1
        fi
    done
    [ ${#builds[@]} -eq 4 ] || line+=" -"
    echo "$line"
}

for icr in "${programs[@]}"; do measure "$icr"; done >"$work/times"

awk '
function ratio(a, b) { return (a == "-" || b <= 0) ? "n/a" : sprintf("%.2f", a / b) }
BEGIN {
    printf "%-12s %9s %9s %9s %9s %8s %8s %8s\n", "program", "gcc-O0 s", "gcc-O2 s", "tcc s", "asm s",
           "asm/O0", "asm/O2", "asm/tcc"
}
{
    printf "%-12s %9.3f %9.3f %9.3f %9s %8s %8s %8s\n", $1, $2, $3, $4, ($5 == "-" ? "-" : sprintf("%.3f", $5)),
           ratio($5, $2), ratio($5, $3), ratio($5, $4)
    if ($5 != "-") { n++; g0 += log($5 / $2); g2 += log($5 / $3); gt += log($5 / $4) }
}
END {
    if (n) printf "%-12s %9s %9s %9s %9s %8.2f %8.2f %8.2f\n", "geomean", "", "", "", "", exp(g0 / n), exp(g2 / n), exp(gt / n)
    else printf "%-12s %48s\n", "geomean", "n/a (no assembly)"
}' "$work/times"
echo "times: best wall seconds of $runs runs; same output required from every build"
