#!/bin/sh
# Installs the Debian packages needed to build, run and test the game.
# Does nothing when everything is already there.
set -eu

PACKAGES="g++ cmake make pkg-config libncurses-dev libsdl2-dev \
googletest libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime clang libclang-rt-14-dev"
# Building the Debian package and checking it and the files it installs.
PACKAGES="$PACKAGES build-essential dpkg-dev debhelper devscripts lintian git man-db \
desktop-file-utils appstream"
# The sound servers players have, which the end-to-end sound tests run privately.
PACKAGES="$PACKAGES pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus \
libasound2-plugins"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
