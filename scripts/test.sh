#!/bin/sh
# Sets up, builds and runs every test: the test suite, the same under the sanitizers, and a short
# run of each fuzz target on its committed corpus.
# - The builds are independent of each other and run side by side: the game and its tests, the
#   web page (which the browser suite in CTest plays), the sanitizer builds and the fuzz targets,
#   the compilers of all of them sharing one pool of a job per core (memory stays bounded).
# - Then the sanitizers' tests and the fuzz runs, side by side; then every CTest test, each on
#   its own private terminal, sound server or browser, the longest first.
# Each phase says when it began; the end gives the time of each.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$(date +%s)
times=""
phase_name=""
phase_start=$started
phase() {
    now=$(date +%s)
    [ -z "$phase_name" ] || times="$times$(printf '%-40s %4ss' "$phase_name" "$((now - phase_start))")
"
    phase_name=$1
    phase_start=$now
    [ -z "$phase_name" ] || printf '\n== %s (%ss so far)\n' "$phase_name" "$((now - started))"
}
# Waits for the background job $1 whose output went to $2; shows that output, and fails with it.
finish() {
    if wait "$1"; then
        cat "$2"
    else
        cat "$2"
        echo "FAILED: $3" >&2
        exit 1
    fi
}

phase "set-up"
./scripts/setup.sh

phase "configure"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVERIN_WERROR=ON -DTALVERIN_TESTS=ON \
    >/dev/null
./scripts/sanitize.sh configure
./scripts/fuzz.sh configure

phase "builds, side by side"
mkdir -p build-web
./scripts/web.sh >build-web/web.log 2>&1 &
web=$!
make -j"$jobs" -f scripts/build_trees.mk TSAN_TARGETS="$(./scripts/sanitize.sh targets)" \
    FUZZ_TARGETS="$(./scripts/fuzz.sh targets)"
finish "$web" build-web/web.log "scripts/web.sh"

phase "sanitizer tests and fuzzing, side by side"
./scripts/sanitize.sh test >build-asan/sanitize.log 2>&1 &
sanitize=$!
./scripts/fuzz.sh run 20 >build-fuzz/fuzz.log 2>&1 &
fuzz=$!
sanitize_status=0
fuzz_status=0
wait "$sanitize" || sanitize_status=$?
wait "$fuzz" || fuzz_status=$?
cat build-asan/sanitize.log build-fuzz/fuzz.log
[ "$sanitize_status" = 0 ] || { echo "FAILED: scripts/sanitize.sh" >&2; exit 1; }
[ "$fuzz_status" = 0 ] || { echo "FAILED: scripts/fuzz.sh" >&2; exit 1; }

phase "ctest"
ctest_status=0
ctest --test-dir build --output-on-failure -j"$jobs" || ctest_status=$?

phase ""
printf '\n== times\n%s%-40s %4ss\n' "$times" "in all" "$(($(date +%s) - started))"
exit "$ctest_status"
