#!/bin/sh
# Builds the game as a static web page into build-web/ (index.html with its wasm, scripts, styles
# and font; nothing is fetched from elsewhere when it runs), or serves that page. The game's
# module with the readers of question files, talverin-files.wasm, is fetched only with a file.
# Also writes build-web/talverin.html, the whole page in one file, which plays when opened from a
# disk (a double-click, a USB stick, a mail).
# Usage: scripts/web.sh          build the page
#        scripts/web.sh --bank FILE [serve|bench]   the page plays the question file FILE
#        scripts/web.sh serve    build it, then serve it on 127.0.0.1 and print the address
#        scripts/web.sh bench    build it, then print its size (each file, the gzipped total a
#                                class downloads for the built-in game against 300 kB, the
#                                one-file page), start-up times and CPU use
set -eu
bank=""
if [ "${1:-}" = --bank ]; then
    [ $# -ge 2 ] || { echo "usage: scripts/web.sh --bank FILE [serve|bench]" >&2; exit 2; }
    bank="$(realpath "$2")"
    shift 2
fi
cd "$(dirname "$0")/.."
./scripts/setup.sh web
# Debian's emscripten runs on Debian's node modules whichever node is first on the PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
out=build-web
[ -d node_modules/@xterm/xterm ] || npm ci --no-audit --no-fund
# The C libraries of the page, from Debian's source packages.
./scripts/debian_source.sh utf8proc -DUTF8PROC_ENABLE_TESTING=OFF
# libxml2 with its parser and tree alone: no network, no files, no threads (the page has none, and
# emscripten's pthread.h must not make it reach for them), no converters beyond its own.
./scripts/debian_source.sh libxml2 -DHAVE_PTHREAD_H= $(for feature in C14N CATALOG DEBUG DOCB FTP \
    HTML HTTP ICONV ICU LEGACY LZMA MODULES OUTPUT PATTERN PROGRAMS PUSH PYTHON READER REGEXPS \
    SCHEMAS SCHEMATRON TESTS THREADS VALID WRITER XINCLUDE XPATH XPTR ZLIB; do
    printf ' -DLIBXML2_WITH_%s=OFF' "$feature"; done)
# nettle's SHA-256, for the history's digests: unpacked only, web/CMakeLists.txt compiles it.
./scripts/debian_source.sh nettle
emcmake cmake -S web -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/cmake" -j"${WEB_JOBS:-4}"
cp "$out/cmake/talverin.js" "$out/talverin-game.js"
# The game with a teacher's file readers, which the page fetches only when a file is opened.
cp "$out/cmake/talverin-files.js" "$out/cmake/talverin-files.wasm" "$out/"
cp "$out/cmake/talverin.wasm" "$out/cmake/speaker.wasm" "$out/"
cp web/index.html web/talverin.css web/talverin.js web/cell_widths.js web/speaker_worklet.js \
   web/manifest.webmanifest web/talverin.svg "$out/"
node web/xterm_script.mjs node_modules/@xterm/xterm/lib/xterm.mjs "$out/xterm.js"
cp node_modules/@xterm/xterm/css/xterm.css "$out/"
[ "$out/talverin-mono.woff2" -nt web/subset_font.sh ] || web/subset_font.sh "$out/talverin-mono.woff2"
rm -f "$out/DejaVuSansMono.ttf"
node web/minify_scripts.mjs "$out/talverin-game.js" "$out/talverin-files.js" "$out/talverin.js" \
    "$out/cell_widths.js" "$out/speaker_worklet.js"
node web/pack_page.mjs "$out" ${bank:+"$bank"}
node web/minify_scripts.mjs "$out/talverin_sw.js"
echo "web page: $out/index.html" >&2
if [ "${1:-}" = bench ]; then
    exec node tests/web/page_bench.mjs "$out"
fi
if [ "${1:-}" = serve ]; then
    port="${PORT:-8022}"
    echo "serving the page on http://127.0.0.1:$port/ (Ctrl+C stops)" >&2
    exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
