#!/bin/sh
# Builds the game as a static web page into build-web/ (index.html with its wasm, scripts, styles
# and font; nothing is fetched from elsewhere when it runs), or serves that page.
# Usage: scripts/web.sh          build the page
#        scripts/web.sh serve    build it, then serve it on 127.0.0.1 and print the address
#        scripts/web.sh bench    build it, then print its size, start-up times and CPU use
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh web
# Debian's emscripten runs on Debian's node modules whichever node is first on the PATH.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
out=build-web
[ -d node_modules/@xterm/xterm ] || npm ci --no-audit --no-fund
# The C libraries of the page, from Debian's source packages.
./scripts/debian_source.sh utf8proc -DUTF8PROC_ENABLE_TESTING=OFF
emcmake cmake -S web -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/cmake" -j"${WEB_JOBS:-4}"
cp "$out/cmake/talverin.js" "$out/talverin-game.js"
cp "$out/cmake/talverin.wasm" "$out/cmake/speaker.wasm" "$out/"
cp web/index.html web/talverin.css web/talverin.js web/cell_widths.js web/speaker_worklet.js "$out/"
cp node_modules/@xterm/xterm/lib/xterm.js node_modules/@xterm/xterm/css/xterm.css "$out/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf "$out/"
echo "web page: $out/index.html" >&2
if [ "${1:-}" = bench ]; then
    exec node tests/web/page_bench.mjs "$out"
fi
if [ "${1:-}" = serve ]; then
    port="${PORT:-8022}"
    echo "serving the page on http://127.0.0.1:$port/ (Ctrl+C stops)" >&2
    exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
fi
