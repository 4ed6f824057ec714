#!/bin/sh
# Checks the files that describe the game to desktops, software centres and man: each passes its
# validator, and all of them name the same version as the build and the Debian changelog.
# Usage: check_metadata.sh SOURCE_DIR VERSION
set -eu
source_dir=$1
version=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

desktop="$source_dir/data/talverin.desktop"
metainfo="$source_dir/data/org.example.talverin.metainfo.xml"
manual="$source_dir/doc/talverin.6"

# Hints (such as two main categories, which a game that teaches has) are not failures.
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate $metainfo"

# What lintian runs on a manual page: any warning of groff or man fails.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null) || fail "man $manual"
[ -z "$warnings" ] || fail "man warns about $manual: $warnings"
lexgrog "$manual" >/dev/null || fail "lexgrog finds no NAME section in $manual"

changelog=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ "$changelog" = "$version" ] || fail "debian/changelog is at $changelog, the build at $version"
grep -q "^\.TH TALVERIN 6 [^ ]* \"Talverin $version\"" "$manual" ||
    fail "the manual page does not name version $version"
# The newest release comes first.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] || fail "the metainfo's newest release is $release, the build $version"

[ "$failed" = 0 ] && echo "desktop entry, metainfo and manual page: valid, version $version"
exit "$failed"
