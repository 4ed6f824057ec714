#!/bin/sh
# Builds a C library of the page from Debian's own source package, with emscripten: the package is
# fetched with apt-get source (checked against the signed archive, as apt checks every package)
# into build-web/third-party/, unpacked with Debian's patches, built with the library's own CMake
# and installed into build-web/third-party/prefix, where web/CMakeLists.txt finds it. A library
# already installed there with the same options is left as it is.
# Usage: scripts/debian_source.sh NAME [CMAKE OPTION...]
#   NAME  the Debian source package (utf8proc, libxml2; nettle, which is only unpacked)
#   the options are passed to the library's CMake, e.g. -DLIBXML2_WITH_PYTHON=OFF
set -eu
cd "$(dirname "$0")/.."
name="${1:?usage: scripts/debian_source.sh NAME [CMAKE OPTION...]}"
shift
# A package's name is all apt receives, never a path or an option.
case "$name" in
    *[!a-z0-9.+-]* | -*) echo "debian_source.sh: not a source package name: $name" >&2; exit 2 ;;
esac
top="$PWD/build-web/third-party"
prefix="$top/prefix"
stamp="$prefix/.$name.installed"
# The page downloads the library's code before it plays: built for size, as bitcode that the
# game's link optimises with its own code (what the page never calls goes).
set -- -DCMAKE_C_FLAGS_RELEASE="-Oz -flto -DNDEBUG" "$@"
# libutf8proc's Unicode tables are packed for the page (web/unicode_tables/): a change there
# builds the library again, as a change of its options does.
root="$PWD"
packer=""
[ "$name" != utf8proc ] || packer="$(cat web/unicode_tables/* | sha256sum | cut -c1-16)"
# A library is built again when its options change; the stamp holds those it was built with.
built_with="$*${packer:+ tables $packer}"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$built_with" ] && exit 0
mkdir -p "$top/$name"
cd "$top/$name"
# One unpacked tree a package: a new version in the archive is fetched into a fresh folder.
if ! ls -d "$name"-*/ >/dev/null 2>&1; then
    apt-get source -q --only-source "$name" >&2
fi
source_dir="$(ls -d "$PWD/$name"-*/ | head -n 1)"
# A library without a CMake build (nettle) is only unpacked: web/CMakeLists.txt compiles the few
# files of it the page needs.
if [ ! -f "$source_dir/CMakeLists.txt" ]; then
    mkdir -p "$prefix"
    printf '%s
' "$*" > "$stamp"
    exit 0
fi
[ -z "$packer" ] || "$root/web/unicode_tables/pack.sh" "$source_dir"
# A fresh build tree, so that no option of an earlier build stays in its cache.
rm -rf "$PWD/build"
emcmake cmake -S "$source_dir" -B "$PWD/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
cmake --build "$PWD/build" -j"${WEB_JOBS:-4}" >/dev/null
cmake --install "$PWD/build" >/dev/null
printf '%s\n' "$built_with" > "$stamp"
