#!/bin/sh
# `cpack -G DEB` writes a package whose Depends are computed: dpkg-shlibdeps adds the C and
# C++ run-time libraries (and Qt's when the window module is built), and the packages of
# the libraries the program loads on first use come from dpkg.
# Usage: debian_package.sh BUILD_FOLDER
set -u
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-shlibdeps is not installed (dpkg-dev)"; exit 1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
package="$(ls "$work"/*.deb 2>/dev/null | head -1)"
[ -n "$package" ] || { echo "no package written"; cat "$work/log"; exit 1; }
depends="$(dpkg-deb -f "$package" Depends)"
failed=0
for needed in libc6 libstdc++6 libcurl4 libarchive13 libsqlite3-0; do
  echo "$depends" | grep -q "$needed" || { echo "Depends lacks $needed: $depends"; failed=1; }
done
if [ -f "$build/liborvanta_windows.so" ]; then
  echo "$depends" | grep -q "libqt6widgets6" || { echo "Depends lacks Qt: $depends"; failed=1; }
fi
dpkg-deb -c "$package" | grep "./usr/share/applications/orvanta.desktop" >/dev/null || { echo "no desktop entry in the package"; failed=1; }
exit $failed
