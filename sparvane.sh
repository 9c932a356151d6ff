#!/usr/bin/env bash
# Sets up, builds, and then starts Sparvane ("run"), runs every test ("test"), builds and checks the
# Debian package ("package"), or runs the benchmarks and prints their table ("bench").
# Works on a fresh Debian 12 machine; installs what is missing with apt (as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")"

# Hearing the beacons: recordings through libsndfile, the spectra through KissFFT, live audio from
# PulseAudio.
packages=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev
          libgeographiclib-dev libhamlib-dev fonts-wine fonts-dejavu-core libsndfile1-dev libkissfft-dev
          libpulse-dev)
# The fuzz targets are built with clang and libFuzzer; the clock setter's tests run a private D-Bus
# daemon with a fake systemd-timedated on it; the NTP client's test syncs against chronyd (run with -x,
# it never touches the clock) with its own clock put off by libfaketime. The suite's second run, as an
# operator in Nepal speaking German, needs the zone's data and a generated German locale. The
# screen-reader test: an X server, the accessibility bus and pyatspi. The rig's tests tune Hamlib's
# dummy rig through rigctld and read it back with rigctl. Listening is tested through a PulseAudio
# server of the test's own, fed by paplay.
test_packages=(clang libclang-rt-14-dev dbus-daemon dbus-session-bus-common chrony faketime tzdata locales xvfb at-spi2-core
               python3-pyatspi libhamlib-utils pulseaudio pulseaudio-utils)
# The package and its checks: CPack's dependency scan, lintian, the desktop-file and AppStream
# validators.
package_packages=(dpkg-dev file lintian man-db desktop-file-utils appstream)
# The benchmarks' references and display: xclock, rdate, ntpdig, and an X server of their own; a private
# D-Bus daemon for the clock setter; the accuracy benchmark's servers (chronyd, xinetd's time service)
# and libfaketime; rigctld for the rig that follows a beacon.
bench_packages=(x11-apps rdate xvfb dbus-daemon ntpsec-ntpdig chrony xinetd faketime libhamlib-utils)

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

# The German locale of the suite's second run, generated once.
generate_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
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
    install_missing "${packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
    generate_locale
    build
    # Once as CI has always run it: as root, in UTC, in the C locale; then once more as an ordinary
    # user in UTC+5:45, in German (tests/run_as_operator.sh).
    TZ=UTC LC_ALL=C ctest --test-dir build --output-on-failure -j "$(nproc)"
    tests/run_as_operator.sh build
    tests/fuzz/run.sh build/fuzz
    packaging/check_install.sh build
    packaging/check_package.sh build
    ;;
package)
    install_missing "${packages[@]}" "${package_packages[@]}"
    build
    packaging/check_package.sh build
    ;;
bench)
    install_missing "${packages[@]}" "${bench_packages[@]}"
    build
    cmake --build build -j "$(nproc)" --target benchmarks
    exec build/bin/sparvane_bench "${@:2}"
    ;;
*)
    echo "usage: $0 run|test|package|bench [--quick] [--only <part>,...]" >&2
    exit 2
    ;;
esac
