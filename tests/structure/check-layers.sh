#!/usr/bin/env bash
# Fails when an include in src/ runs back up a layer. The layers, top down:
#
#   unit        the unit's operations: drives passes, emitters and dumps
#   text emit dump interp
#               the consumers of the IR, side by side; none includes another
#               (codegen, the native targets' middle and tables, stands on
#               emit: it writes its text through the emitters' shared base)
#   passes      analyses and rewrites, used by the consumers above
#   ir          nodes, subprograms, the unit's bookkeeping, the Verifier
#
# A component may include its own headers and those of the layers below it.
# The umbrella header src/VornICR.h stands above everything.
set -euo pipefail
src=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src" && pwd)"}

declare -A allowed=(
    [ir]="ir"
    [passes]="ir passes"
    [text]="ir passes text"
    [emit]="ir passes emit"
    [codegen]="ir passes emit codegen"
    [dump]="ir passes dump"
    [interp]="ir passes interp"
    [unit]="ir passes text emit codegen dump interp unit"
)

status=0
while IFS= read -r file; do
    rel=${file#"$src"/}
    from=${rel%%/*}
    [ "$from" != "$rel" ] || continue                    # the umbrella header
    if [ -z "${allowed[$from]+x}" ]; then
        echo "$rel: component '$from' has no place in the layers (add it to ${BASH_SOURCE[0]##*/})"
        status=1
        continue
    fi
    dir=$(dirname "$file")
    while IFS= read -r inc; do
        target=$(realpath -m "$dir/$inc")
        case "$target" in "$src"/*) ;; *) continue ;; esac
        to=${target#"$src"/}
        to=${to%%/*}
        case " ${allowed[$from]} " in
            *" $to "*) ;;
            *) echo "$rel includes $inc: $from may not include $to"; status=1 ;;
        esac
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

[ $status -eq 0 ] && echo "layers: every include in $src runs down"
exit $status
