#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only
# those that are missing. Silent when everything is already there.
set -euo pipefail

packages=(
    cmake g++ make pkg-config          # the build
    libffi-dev                         # the interpreter's calls of C functions
    libgtest-dev libgmock-dev          # unit tests
    libbenchmark-dev                   # bench/
    graphviz                           # reads the DOT dumps in tests
    gcc-multilib g++-multilib          # builds the 32-bit programs the emitters produce
    qemu-user                          # runs them where the kernel cannot
    clang                              # libFuzzer targets
    tcc time                           # bench/translate_vs_tcc.sh: the peer and its timer
)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "deps.sh: missing packages: ${missing[*]}" >&2
    echo "deps.sh: not root and no sudo; install them as root and run again" >&2
    exit 1
fi

echo "deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends "${missing[@]}"
