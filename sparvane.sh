#!/usr/bin/env bash
# Sets up, builds, and then starts Sparvane ("run") or runs every test ("test").
# Works on a fresh Debian 12 machine; installs what is missing with apt (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev
          fonts-wine fonts-dejavu-core)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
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
    install_missing
    build
    exec build/bin/sparvane
    ;;
test)
    install_missing
    build
    cd build && ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
