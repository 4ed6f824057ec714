#!/bin/sh
# Runs the tests under the sanitizers, with g++ like the main build:
# - build-asan: everything built with AddressSanitizer and UndefinedBehaviorSanitizer (every
#   undefined behaviour fatal), and every CTest test run except the game's end-to-end tests;
# - build-tsan: the sound engine's tests (sound_tests, audio_tests, audio_device_tests,
#   tune_tests, quiz_tests) built with
#   ThreadSanitizer and run.
# Any sanitizer report fails the run. Needs no terminal and no sound card.
#
# The game's end-to-end tests (the suites of e2e_tests and server_sound_tests) are left out of
# the AddressSanitizer run: they start the real binary with libfaketime preloaded, whose first
# clock call can come from inside the sanitizer's allocator and deadlock there at start-up,
# depending on the path and environment the binary is started with; and their harness hands the
# game a fixed environment, so no sanitizer options reach it. The harness's own tests do run.
#
# Usage: scripts/sanitize.sh [configure|build|test]
#   without an argument: all three in turn; scripts/test.sh configures, builds the trees side by
#   side with its other builds, then tests. `scripts/sanitize.sh targets` prints the ThreadSanitizer
#   tree's targets.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
mode="${1:-all}"
case "$mode" in
configure | build | test | all | targets) ;;
*)
    echo "usage: scripts/sanitize.sh [configure|build|test]" >&2
    exit 2
    ;;
esac
doing() { [ "$mode" = all ] || [ "$mode" = "$1" ]; }

step() { printf '\n== %s (%ss so far)\n' "$1" "$(($(date +%s) - started))"; }
started=$(date +%s)

asan="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
tsan_suites="sound_tests audio_tests audio_device_tests tune_tests quiz_tests"
# g++ links the runtime as a shared library, so a test's own operator new (the allocation
# counting of tune_tests) replaces the runtime's; clang's static runtime clashes with it.
tsan="-fsanitize=thread -fno-omit-frame-pointer"
if [ "$mode" = targets ]; then
    echo "$tsan_suites"
    exit 0
fi

if doing configure; then
    # g++ warns of maybe-uninitialized values inside the standard library under the sanitizers'
    # instrumentation; those warnings are known to be false there. The package test is left to
    # the normal build: it builds the package from source, without the sanitizers.
    cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$asan -Wno-maybe-uninitialized" -DCMAKE_EXE_LINKER_FLAGS="$asan" \
        -DTALVERIN_PACKAGE_TEST=OFF >/dev/null
    cmake -S . -B build-tsan -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$tsan -Wno-maybe-uninitialized" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
        >/dev/null
fi
if doing build; then
    step "AddressSanitizer + UndefinedBehaviorSanitizer and ThreadSanitizer: build"
    cmake --build build-asan -j"$jobs" >/dev/null
    # shellcheck disable=SC2086  # one word per target
    cmake --build build-tsan -j"$jobs" --target $tsan_suites >/dev/null
fi
doing test || exit 0

# --- AddressSanitizer and UndefinedBehaviorSanitizer -------------------------------------------

ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
ASAN_OPTIONS="$ASAN_OPTIONS:strict_init_order=1:strict_string_checks=1"
# The leak check needs to stop the process's threads with ptrace; where a container forbids that,
# it cannot run at all, and the other checks go on without it.
if ASAN_OPTIONS="$ASAN_OPTIONS" build-asan/tests/console_tests --gtest_list_tests 2>&1 |
    grep -q "LeakSanitizer has encountered a fatal error"; then
    echo "note: leak checking is not possible here (no ptrace); running without it"
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS UBSAN_OPTIONS

exclude=""
suites=""
for binary in build-asan/tests/e2e/e2e_tests build-asan/tests/e2e/server_sound_tests; do
    [ -x "$binary" ] || continue
    # Suite lines start in column 1 and end in a dot, or in a dot and a parameter comment.
    suites="$suites${suites:+|}$("$binary" --gtest_list_tests |
        sed -n 's/^\([^ ][^ ]*\)\.\( .*\)\{0,1\}$/\1/p' | paste -sd '|' -)"
done
[ -n "$suites" ] && exclude="^($suites)\\."
step "AddressSanitizer + UndefinedBehaviorSanitizer: ctest${exclude:+ (leaving out $exclude)}"
if [ -n "$exclude" ]; then
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -E "$exclude"
else
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
fi

# --- ThreadSanitizer ----------------------------------------------------------------------------
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export TSAN_OPTIONS
# ThreadSanitizer wants a memory layout that some kernels' address randomisation breaks; it then
# refuses to start. Without randomisation, where the system lets us switch it off, it runs.
run=""
if ! build-tsan/tests/sound_tests --gtest_list_tests >/dev/null 2>&1 &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    run="setarch $(uname -m) -R"
fi

step "ThreadSanitizer: $tsan_suites"
mkdir -p build-tsan/logs
for suite in $tsan_suites; do
    (
        if $run "build-tsan/tests/$suite" >"build-tsan/logs/$suite.log" 2>&1; then
            echo 0 >"build-tsan/logs/$suite.status"
        else
            echo $? >"build-tsan/logs/$suite.status"
        fi
    ) &
done
wait
failed=0
for suite in $tsan_suites; do
    status=$(cat "build-tsan/logs/$suite.status")
    printf '%-12s %s\n' "$suite" "$(grep -E '^\[  (PASSED|FAILED)  \]' "build-tsan/logs/$suite.log" |
        head -n 1 || true) (status $status)"
    if [ "$status" != 0 ]; then
        failed=1
        cat "build-tsan/logs/$suite.log"
    fi
done
step "done"
exit "$failed"
