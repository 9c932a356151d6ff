#!/usr/bin/env bash
# Sets up, builds, and then starts Sparvane ("run"), runs every test ("test"), or runs the
# benchmarks and prints their table ("bench").
# Works on a fresh Debian 12 machine; installs what is missing with apt (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev
          libgeographiclib-dev fonts-wine fonts-dejavu-core)
# The fuzz targets are built with clang and libFuzzer.
test_packages=(clang libclang-rt-14-dev)
# The benchmarks' references and display: xclock, rdate, and an X server of their own.
bench_packages=(x11-apps rdate xvfb)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPARVANE_WERROR=ON
    cmake --build build -j "$(nproc)"
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    build
    exec build/bin/sparvane
    ;;
test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    tests/fuzz/run.sh build/fuzz
    ;;
bench)
    install_missing "${packages[@]}" "${bench_packages[@]}"
    build
    cmake --build build -j "$(nproc)" --target benchmarks
    exec build/bin/sparvane_bench "${@:2}"
    ;;
*)
    echo "usage: $0 run|test|bench [--quick]" >&2
    exit 2
    ;;
esac
