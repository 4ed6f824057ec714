#!/bin/sh
# Sets up, builds and runs every test: the test suite, the same under the
# sanitizers, and a short run of each fuzz target on its committed corpus.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERIN_WERROR=ON -DTALVERIN_TESTS=ON
cmake --build build -j"$(nproc)"
# The web page, which the browser suite in CTest plays.
./scripts/web.sh
./scripts/sanitize.sh
./scripts/fuzz.sh 20
ctest --test-dir build --output-on-failure -j"$(nproc)"
