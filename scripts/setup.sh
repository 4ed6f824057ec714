#!/bin/sh
# Installs the Debian packages the game needs: with "play", only those that building and
# playing it need; with "web", only those that building and serving the web page need; without,
# everything, also what testing it and building its Debian package need.
# Does nothing when everything is already there.
# Usage: scripts/setup.sh [play|web]
set -eu

# Building and playing: the compiler, the build tools and the libraries the game uses.
PACKAGES="g++ cmake make pkg-config libncurses-dev libsdl2-dev libutf8proc-dev libxml2-dev nettle-dev"
if [ "${1:-}" = web ]; then
    # The page's compiler, its font, and the server that serves it; fontTools and brotli cut
    # the font down to the characters the game draws, as WOFF2. The build machine's C compiler
    # and libutf8proc pack the page's Unicode tables and check them against the desktop's;
    # terser minifies the page's scripts.
    PACKAGES="cmake make emscripten fonts-dejavu-core python3 dpkg-dev python3-fonttools \
python3-brotli gcc libc6-dev libutf8proc-dev node-terser"
elif [ "${1:-}" != play ]; then
    # The tests, the benchmarks, the end-to-end harness and the fuzzing.
    PACKAGES="$PACKAGES googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
faketime clang libclang-rt-14-dev"
    # Unicode's normalisation conformance file, which ships compressed.
    PACKAGES="$PACKAGES unicode-data bzip2"
    # Building the Debian package and checking it and the files it installs.
    PACKAGES="$PACKAGES build-essential dpkg-dev debhelper devscripts lintian git man-db \
desktop-file-utils appstream"
    # The sound servers players have, which the end-to-end sound tests run privately.
    PACKAGES="$PACKAGES pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus \
libasound2-plugins"
    # The web page: its compiler, and the browser its tests run it in.
    PACKAGES="$PACKAGES emscripten chromium-headless-shell fonts-dejavu-core python3-fonttools \
python3-brotli node-terser"
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# The page's C libraries are built from Debian's own source packages (scripts/debian_source.sh):
# apt needs an entry for them, signed by the same archive key as the packages.
SOURCES=/etc/apt/sources.list.d/talverin-deb-src.sources
if [ "${1:-}" != play ] &&
    ! grep -Eqs '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*; then
    echo "Adding Debian's source packages to apt's sources ($SOURCES)..." >&2
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        $SUDO tee "$SOURCES" >/dev/null
    $SUDO apt-get update -qq
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing" >&2
echo "Updating the package lists..." >&2
$SUDO apt-get update -qq
# apt's own progress shows what it is doing, one line a package.
# shellcheck disable=SC2086  # one word per package
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
