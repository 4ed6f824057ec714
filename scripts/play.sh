#!/bin/sh
# Sets up, builds and starts the game.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target talverin -j"$(nproc)" >/dev/null
exec ./build/talverin
