#!/usr/bin/env bash
# Runs the whole test suite once more the way operators run the program: as an ordinary user with a
# home and XDG folders of its own, in Nepal's time zone (UTC+5:45) and in German. Run as root (CI), it
# drops to nobody; run by an ordinary user, it runs as that user.
#
# The build tree is left as it is, owned by whoever built it: ctest keeps its records in a scratch
# folder whose one line points it at the build tree's tests, and the tests themselves write only to
# their own temporary folders and to the scratch home.
#
#   tests/run_as_operator.sh [build-dir]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
zone=Asia/Kathmandu
language=de_DE.UTF-8

# Without the zone's file the C library falls back to UTC, and without the generated locale Qt falls
# back to C: the run would quietly be the first one again.
if [ "$(TZ=$zone date +%z)" != "+0545" ]; then
    echo "run_as_operator: the time zone $zone is not installed (tzdata)" >&2
    exit 1
fi
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "run_as_operator: the locale $language is not generated (locales, locale-gen)" >&2
    exit 1
fi

scratch=$(mktemp -d /tmp/sparvane-operator.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home
mkdir -p "$scratch/ctest" "$home/.local/share" "$home/.config" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
echo "subdirs(\"$build\")" >"$scratch/ctest/CTestTestfile.cmake"

as_operator=()
operator=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    operator=nobody
    chown -R nobody:nogroup "$scratch"
    as_operator=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# An operator reads the program's files but owns none of them. A checkout below a folder that only
# root may enter (a clone in /root) is made passable for the run: the folders above the tree get
# the search bit for others, nothing more (no folder becomes readable), and get their own mode back
# at the end.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
restore=()
if [ "$(id -u)" -eq 0 ]; then
    for tree in "$build" "$source"; do
        folder=$(dirname "$tree")
        while [ "$folder" != / ]; do
            if ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$folder"; then
                restore+=("$(stat -c %a "$folder") $folder")
                chmod o+x "$folder"
            fi
            folder=$(dirname "$folder")
        done
    done
fi
give_back() {
    local i
    for ((i = ${#restore[@]} - 1; i >= 0; i--)); do
        chmod "${restore[$i]%% *}" "${restore[$i]#* }"
    done
    rm -rf "$scratch"
}
trap give_back EXIT
if ! ${as_operator[@]+"${as_operator[@]}"} test -r "$build/CTestTestfile.cmake" -a -x "$build/bin"; then
    echo "run_as_operator: $operator cannot read $build; check the suite out where other users may" \
        "read it" >&2
    exit 1
fi

cd "$scratch"
${as_operator[@]+"${as_operator[@]}"} env -u LC_ALL -u LC_TIME -u LC_MESSAGES -u LANGUAGE \
    HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$scratch" \
    TZ="$zone" LANG="$language" \
    ctest --test-dir "$scratch/ctest" --output-on-failure -j "$(nproc)"
