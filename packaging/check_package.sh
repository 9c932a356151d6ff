#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack and checks it: lintian without errors,
# the desktop files, the AppStream metainfo, that apt could install it here, and that the packaged
# program, unpacked, finds its data and keeps its log book in the user's folder.
# Run: packaging/check_package.sh [build folder]
set -euo pipefail
build=$(realpath "${1:-build}")
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >cpack.log) || {
    cat "$out/cpack.log" >&2
    exit 1
}
deb=$(ls "$out"/*.deb)
echo "package: $deb"
dpkg-deb --field "$deb"

tree="$out/contents"
dpkg-deb -x "$deb" "$tree"
# Both menu entries, as packaged and as in the sources.
desktop-file-validate "$tree"/usr/share/applications/*.desktop "$(dirname "$0")"/*.desktop
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
# Errors fail the check; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
# Every dependency can be had: apt works out the installation without carrying it out.
apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.log" 2>&1 || {
    cat "$out/apt.log" >&2
    exit 1
}
"$(dirname "$0")/check_install.sh" --tree "$tree/usr"
echo "check_package: $(basename "$deb") passes lintian, desktop-file-validate and appstreamcli"
