#!/bin/sh
# Packs libutf8proc's Unicode tables in its unpacked source for the page (pack.c, unpack.c) and
# checks them against the library's own (check.c) before the library is built; run by
# scripts/debian_source.sh. The source's own data file is kept as utf8proc_data_original.c.
# Usage: web/unicode_tables/pack.sh SOURCE_DIR
set -eu
source_dir="${1:?usage: pack.sh SOURCE_DIR}"
here="$(cd "$(dirname "$0")" && pwd)"
[ -f "$source_dir/utf8proc_data_original.c" ] ||
    mv "$source_dir/utf8proc_data.c" "$source_dir/utf8proc_data_original.c"
tools="$(mktemp -d)"
trap 'rm -rf "$tools"' EXIT
# Built for the build machine, whatever compiler the page's build is set to.
host_cc="${HOST_CC:-cc}"
"$host_cc" -O1 -I"$source_dir" -I"$here" "$here/pack.c" -o "$tools/pack"
"$tools/pack" > "$tools/utf8proc_data.c"
cp "$here/unpack.c" "$source_dir/unicode_tables_unpack.c"
mv "$tools/utf8proc_data.c" "$source_dir/utf8proc_data.c"
"$host_cc" -O1 -I"$source_dir" "$here/check.c" -lutf8proc -o "$tools/check"
"$tools/check" >&2
