#!/bin/sh
# Fetches a Debian source package with apt (which checks it against the signed package lists)
# and unpacks it with Debian's patches applied (dpkg-source checks every file against the .dsc),
# once, into DIR/PACKAGE; prints that folder. The page's C libraries are built from these with
# emcc by the page's own build (web/CMakeLists.txt).
# Usage: scripts/debian_source.sh PACKAGE DIR
set -eu
package="$1"
dir="$2"
target="$dir/$package"
if [ -f "$target/.unpacked" ]; then
    echo "$target"
    exit 0
fi
download="$dir/download-$package"
rm -rf "$download" "$target"
mkdir -p "$download"
# apt-get prints its progress: to stderr, so that stdout is the folder alone.
(cd "$download" && apt-get source --download-only -q "$package" >&2)
dsc=$(ls "$download/${package}_"*.dsc)
dpkg-source -x "$dsc" "$target" >&2
touch "$target/.unpacked"
echo "$target"
