#!/bin/sh
# Builds the Debian package from a copy of the source tree as the README tells a player to, with
# the source package as well (dpkg-buildpackage -us -uc), so that lintian also checks the source
# side (debian/control, debian/rules, debian/copyright). Unpacks the .deb into a temporary root
# and checks what it installs, that the installed game runs, and that lintian finds no error and
# no warning in the .changes (source and binaries) and the .deb.
# The package's own test run is left out (DEB_BUILD_OPTIONS=nocheck): the suite that runs this
# test has just run the same tests.
# Usage: package_test.sh SOURCE_DIR
set -eu
source_dir=$(cd "$1" && pwd)

if ! command -v dpkg-buildpackage >/dev/null 2>&1; then
    echo "SKIPPED: dpkg-buildpackage is missing (scripts/setup.sh installs dpkg-dev)"
    exit 77
fi
started=$(date +%s)
work=$(mktemp -d "${TMPDIR:-/tmp}/talverin-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
tree="$work/talverin-$version"
mkdir "$tree"

# The source as a clean checkout would have it, with the changes not yet committed: no build
# folders, no earlier package build's leftovers.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$tree" -xf -
else
    tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
        --exclude=./debian/.debhelper --exclude=./debian/talverin -cf - . | tar -C "$tree" -xf -
fi

echo "== dpkg-buildpackage -us -uc in $tree"
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=8" dpkg-buildpackage -us -uc \
    >"$work/build.log" 2>&1); then
    tail -n 80 "$work/build.log"
    echo "FAIL: dpkg-buildpackage"
    exit 1
fi
built=$(date +%s)
echo "built in $((built - started)) s"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

deb="$work/talverin_${version}_$arch.deb"
changes="$work/talverin_${version}_$arch.changes"
root="$work/root"
dpkg -x "$deb" "$root"

# Every file the package installs, and nothing else.
expected="/usr/games/talverin
/usr/share/applications/talverin.desktop
/usr/share/doc/talverin/changelog.gz
/usr/share/doc/talverin/copyright
/usr/share/doc/talverin/examples/ruth-aiken.txt
/usr/share/doc/talverin/examples/ruth-flashcards.txt
/usr/share/doc/talverin/examples/ruth-moodle.txt
/usr/share/doc/talverin/examples/ruth-moodle.xml
/usr/share/doc/talverin/examples/ruth-semicolons.csv
/usr/share/doc/talverin/examples/ruth-windows-1252.csv
/usr/share/doc/talverin/examples/ruth.csv
/usr/share/doc/talverin/examples/ruth.gift
/usr/share/icons/hicolor/scalable/apps/talverin.svg
/usr/share/lintian/overrides/talverin
/usr/share/man/man6/talverin.6.gz
/usr/share/metainfo/org.example.talverin.metainfo.xml"
actual=$(cd "$root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    fail "the package's files differ from the expected list (< expected, > packaged):"
    printf '%s\n' "$expected" >"$work/expected"
    printf '%s\n' "$actual" >"$work/actual"
    diff "$work/expected" "$work/actual" || true
fi

# The game is started by its name alone: an ordinary user's PATH (the one login gives, from
# /etc/login.defs), moved into the unpacked root, finds it.
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs 2>/dev/null)
rooted_path=$(printf '%s' "$user_path" | sed "s|^|$root|; s|:|:$root|g")
answer=$(PATH="$rooted_path" talverin --version) ||
    fail "talverin is not found on an ordinary user's PATH ($user_path), or --version failed"
[ "$answer" = "talverin $version" ] ||
    fail "the installed game's --version says '$answer', the package is $version"

# "man 6 talverin" finds the page by section and name, as it will in /usr/share/man.
MANWIDTH=80 man -M "$root/usr/share/man" 6 talverin 2>/dev/null | grep -q '^OPTIONS' ||
    fail "man 6 talverin does not find the page in the package's manual folder"

section=$(dpkg-deb -f "$deb" Section)
[ "$section" = games ] || fail "Section is '$section'"
# Without the SDL runtime the game is mute, so the package must bring it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
*libsdl2-2.0-0*) ;;
*) fail "the package does not depend on the SDL runtime" ;;
esac

echo "== lintian on the .changes (source and binaries) and the .deb"
# Informational and pedantic tags are shown; errors and warnings fail.
if lintian --fail-on error,warning --display-info --pedantic "$changes" "$deb" \
    >"$work/lintian.log" 2>&1; then
    lint=0
else
    lint=$?
fi
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" || true
[ "$lint" = 0 ] || fail "lintian reports errors or warnings (status $lint)"

echo "package test: $(($(date +%s) - started)) s in all"
[ "$failed" = 0 ] && echo "package talverin $version: files, --version, dependencies and lintian fine"
exit "$failed"
