#!/usr/bin/env bash
# Installs a build into a scratch prefix and runs the installed program offscreen as a user would:
# it must find its beacon schedules in share/sparvane and create its log book in the user's data
# folder, not beside the executable, and still do so after the tree is moved to another prefix.
# With --tree, checks an installed tree as it is instead (a package's unpacked /usr, say).
# Run: packaging/check_install.sh [build folder] | packaging/check_install.sh --tree PREFIX
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "check_install: $*" >&2
    exit 1
}

# The installed program, run from <prefix> with a fresh home of its own.
check_prefix() {
    local prefix=$1 home=$2 out
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    out=$(cd "$home" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$prefix/bin/sparvane" --check-data \
        2>"$home/errors.log") || fail "sparvane --check-data failed in $prefix: $out $(cat "$home/errors.log")"
    echo "$out" | sed 's/^/  /'
    grep -qxF "beacon schedule: 360 lines from $prefix/share/sparvane/14.100.txt" <<<"$out" \
        || fail "the 14.100 schedule was not read from $prefix/share/sparvane"
    grep -qxF "log book: $home/data/Sparvane/Sparvane/contacts.mdb" <<<"$out" \
        || fail "the log book is not in the user's data folder"
    [ -s "$home/data/Sparvane/Sparvane/contacts.mdb" ] || fail "no contacts.mdb in $home/data/Sparvane/Sparvane"
    [ ! -e "$prefix/bin/contacts.mdb" ] || fail "contacts.mdb was created beside the installed program"
    XDG_RUNTIME_DIR="$home/runtime" "$prefix/bin/sparvane" --version | grep -q '^sparvane (Sparvane) ' || fail "sparvane --version"
    if [ -x "$prefix/bin/Locatron" ]; then
        (cd "$home" && HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen "$prefix/bin/Locatron" FN31pr JO65ha >/dev/null) \
            || fail "Locatron FN31pr JO65ha failed in $prefix"
    fi
}

if [ "${1:-}" = --tree ]; then
    echo "installed tree $2:"
    check_prefix "$(realpath "$2")" "$scratch/home"
    exit 0
fi

cmake --install "$(realpath "${1:-build}")" --prefix "$scratch/usr" >/dev/null
for file in bin/sparvane share/sparvane/14.100.txt share/sparvane/28.200.txt \
    share/applications/io.github.sparvane.Sparvane.desktop share/metainfo/io.github.sparvane.Sparvane.metainfo.xml \
    share/man/man1/sparvane.1.gz share/icons/hicolor/16x16/apps/sparvane.png \
    share/icons/hicolor/256x256/apps/sparvane.png share/doc/sparvane/copyright; do
    [ -e "$scratch/usr/$file" ] || fail "$file is not installed"
done

echo "installed into $scratch/usr:"
check_prefix "$scratch/usr" "$scratch/home1"
mkdir -p "$scratch/elsewhere"
mv "$scratch/usr" "$scratch/elsewhere/opt"
echo "moved to $scratch/elsewhere/opt:"
check_prefix "$scratch/elsewhere/opt" "$scratch/home2"
echo "check_install: the installed program finds its data and keeps its log book in the user's folder"
