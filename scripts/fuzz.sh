#!/bin/sh
# Builds the fuzz targets of tests/fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs them side by side, each for a fixed time on a
# copy of its committed corpus, so that the committed corpus never grows. Fails when a target
# finds a crash, a broken invariant, a leak or an input that runs too long; the input that did it
# and the run's log are left in build-fuzz/fuzz-runs/<target>/; build-fuzz/tests/fuzz/<target>
# <input> runs that one input again.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 20): configure, build and run
#        scripts/fuzz.sh configure | build | targets | run [seconds-per-target]
#   scripts/test.sh configures, builds the targets side by side with its other builds, then runs.
set -eu
cd "$(dirname "$0")/.."
mode=all
case "${1:-}" in
configure | build | targets | run)
    mode=$1
    shift
    ;;
esac
doing() { [ "$mode" = all ] || [ "$mode" = "$1" ]; }
seconds="${1:-20}"
build=build-fuzz
runs="$build/fuzz-runs"
input_timeout=10  # seconds one input may take before it counts as a hang

targets=""
for source in tests/fuzz/*_fuzz.cpp; do
    targets="$targets $(basename "$source" .cpp)"
done
if [ "$mode" = targets ]; then
    echo "$targets"
    exit 0
fi
if doing configure; then
    cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTALVERIN_FUZZ=ON >/dev/null
fi
if doing build; then
    # shellcheck disable=SC2086  # one word per target
    cmake --build "$build" -j"$(nproc)" --target $targets >/dev/null
fi
doing run || exit 0

rm -rf "$runs"
for target in $targets; do
    dir="$runs/$target"
    mkdir -p "$dir/corpus"
    cp tests/fuzz/corpus/"$target"/* "$dir/corpus/"
    set -- -max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/"
    if [ -f tests/fuzz/"$target".dict ]; then set -- "$@" -dict=tests/fuzz/"$target".dict; fi
    if [ -f tests/fuzz/"$target".options ]; then
        # shellcheck disable=SC2046  # one libFuzzer flag per word
        set -- "$@" $(cat tests/fuzz/"$target".options)
    fi
    (
        if "$build/tests/fuzz/$target" "$@" "$dir/corpus" >"$dir/log" 2>&1; then
            echo 0 >"$dir/status"
        else
            echo $? >"$dir/status"
        fi
    ) &
done
wait

failed=0
for target in $targets; do
    dir="$runs/$target"
    status=$(cat "$dir/status")
    summary=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$dir/log" | tail -n 1 || true)
    printf '%-24s status %s  %s\n' "$target" "$status" "$summary"
    if [ "$status" != 0 ]; then
        failed=1
        tail -n 40 "$dir/log"
        ls "$dir" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|  input: $dir/|" || true
    fi
done
exit "$failed"
