#!/bin/sh
# Installs what building and playing need, builds the game and starts it.
# The build has a folder of its own without the tests, so that it neither
# builds them nor changes the test build in build/.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh play
echo "Building the game in build-play/..."
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DTALVERIN_TESTS=OFF >/dev/null
cmake --build build-play --target talverin -j"$(nproc)"
# The build's lines gone, the game starts on a clean screen.
if [ -t 1 ]; then clear; fi
exec ./build-play/talverin "$@"
