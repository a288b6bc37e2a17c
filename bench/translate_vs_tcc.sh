#!/usr/bin/env bash
# Translation cost per statement: icrc (IR text in, C or assembly text out)
# against tcc compiling the C that icrc emits for the same program (C in,
# object out), on generated programs of growing size. Pairs run in turn, so
# the ratios hold when the machine's speed drifts; medians are printed.
#
#   bench/translate_vs_tcc.sh BUILD_DIR [SIZES...]     (default 1000 10000 100000 1000000)
set -euo pipefail
build=${1:?usage: translate_vs_tcc.sh BUILD_DIR [SIZES...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
icrc=$(cd "$build" && pwd)/bin/icrc
runs=${RUNS:-5}
command -v tcc >/dev/null || { echo "translate_vs_tcc: tcc is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall seconds and peak KiB of one run of a command, as "SECONDS KIB".
measure() {
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.6f %d\n", b - a, m }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-9s %-11s %12s %12s %9s %10s %10s %9s\n' statements output "icrc us/st" "tcc us/st" ratio "icrc KiB" "tcc KiB" mem
for n in "${sizes[@]}"; do
    awk -v n="$n" -f "$here/programs/straightline.awk" >"$work/p.icr"
    "$icrc" --emit=c --prelude -o "$work/p.c" "$work/p.icr"
    for emit in c asm; do
        : >"$work/icrc"; : >"$work/tcc"
        for ((r = 0; r < runs; r++)); do
            measure "$icrc" --emit=$emit -o "$work/out" "$work/p.icr" >>"$work/icrc"
            measure tcc -c -o "$work/p.o" "$work/p.c" >>"$work/tcc"
        done
        ti=$(cut -d' ' -f1 "$work/icrc" | median); tt=$(cut -d' ' -f1 "$work/tcc" | median)
        mi=$(cut -d' ' -f2 "$work/icrc" | median); mt=$(cut -d' ' -f2 "$work/tcc" | median)
        awk -v n="$n" -v e="$emit" -v ti="$ti" -v tt="$tt" -v mi="$mi" -v mt="$mt" 'BEGIN {
            r = tt > 0 ? sprintf("%.2f", ti / tt) : "n/a"
            m = mt > 0 ? sprintf("%.2f", mi / mt) : "n/a"
            printf "%-9d %-11s %12.3f %12.3f %9s %10d %10d %9s\n", n, e, ti * 1e6 / n, tt * 1e6 / n, r, mi, mt, m }'
        echo "$n $emit $(awk -v n="$n" -v t="$ti" 'BEGIN { printf "%.9f", t / n }')" >>"$work/cost"
    done
done
echo "ratio = icrc time / tcc time (median wall time of $runs runs each, taken in turn); mem = icrc / tcc peak"
# How the cost per statement grows with the unit: the largest size against
# the smallest one of at least 10,000 statements (smaller units are
# dominated by starting the process).
awk '{ cost[$2, $1] = $3; if ($1 >= 10000 && (small == "" || $1 < small)) small = $1; if ($1 > large) large = $1 }
     END {
         if (small == "" || small == large) exit
         for (e = 1; e <= 2; e++) {
             emit = e == 1 ? "c" : "asm"
             printf "icrc %s: cost per statement at %d / at %d = %.2f\n", emit, large, small, cost[emit, large] / cost[emit, small]
         }
     }' "$work/cost"
