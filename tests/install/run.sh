#!/usr/bin/env bash
# Installs a build tree into a scratch prefix, then builds and runs the
# client in client/ against it twice: through find_package(VornICR) and
# through pkg-config. Fails on any missing file or wrong output.
#
# usage: run.sh BUILD_DIR CMAKE CXX "SANITIZER FLAGS (;-separated, may be empty)"
set -euo pipefail

build_dir=$1
cmake_bin=$2
cxx=$3
flags=${4//;/ }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vornicr-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install_package: $*" >&2; exit 1; }

"$cmake_bin" --install "$build_dir" --prefix "$prefix" >/dev/null

for f in include/VornICR/VornICR.h include/VornICR/ir/MemMgr.h \
         lib/libVornICR.so lib/libVornICR.so.1 lib/libVornICR.so.1.0.0 \
         lib/cmake/VornICR/VornICRConfig.cmake \
         lib/cmake/VornICR/VornICRConfigVersion.cmake \
         lib/cmake/VornICR/VornICRTargets.cmake \
         lib/pkgconfig/vornicr.pc; do
    [ -e "$prefix/$f" ] || fail "missing $f in the installed tree"
done
# The installed headers are exactly those <VornICR/VornICR.h> reaches: a
# header it includes that was left out fails the compiler here, and one
# installed beyond them would be an internal header shipped.
"$cxx" -std=c++17 -MM -MT x -I"$prefix/include" "$prefix/include/VornICR/VornICR.h" >"$work/deps" \
    || fail "the installed <VornICR/VornICR.h> does not compile on its own"
tr ' \\' '\n\n' <"$work/deps" | grep '\.h$' | xargs -n1 realpath \
    | sed "s|^$(realpath "$prefix/include/VornICR")/|./|" | sort -u >"$work/reached.list"
(cd "$prefix/include/VornICR" && find . -name '*.h' | sort) >"$work/inst.list"
diff -u "$work/reached.list" "$work/inst.list" >&2 \
    || fail "installed headers differ from those <VornICR/VornICR.h> reaches"

# The classes of the headers that stay internal export nothing: the library
# is built with hidden visibility, and only the public interface carries
# VORNICR_API.
(cd "$here/../../src" && find . -name '*.h' | sort) >"$work/src.list"
internal=$(cd "$here/../../src" && comm -23 "$work/src.list" "$work/inst.list" \
    | xargs sed -nE 's/^(class|struct) (VORNICR_API )?([A-Za-z_][A-Za-z0-9_]*)( .*)?[:{]?$/\3/p' | sort -u)
for name in $internal; do
    if nm -DC --defined-only "$prefix/lib/libVornICR.so" | grep -q "ICR::$name\(::\|(\| \|$\)"; then
        fail "libVornICR.so exports symbols of the internal class $name"
    fi
done

expected="arena blocks hold 1048576 bytes"
check_run() {
    local how=$1 exe=$2 out
    out=$("$exe") || fail "$how client exited with status $?"
    [ "$out" = "$expected" ] || fail "$how client printed '$out', expected '$expected'"
    echo "$how client: $out"
}

# 1. CMake package.
"$cmake_bin" -S "$here/client" -B "$work/cmake-client" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake.log" 2>&1 \
    || { cat "$work/cmake.log" >&2; fail "configuring the client with find_package failed"; }
"$cmake_bin" --build "$work/cmake-client" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; fail "building the find_package client failed"; }
check_run find_package "$work/cmake-client/client"

# 2. pkg-config, with the library found through the recorded rpath.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir vornicr)
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 $flags "$here/client/main.cpp" $(pkg-config --cflags --libs vornicr) \
    -Wl,-rpath,"$libdir" -o "$work/pc-client" \
    || fail "building the pkg-config client failed"
check_run pkg-config "$work/pc-client"
