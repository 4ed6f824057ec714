#!/bin/sh
# How much later the title shows with a question file of 100,000 questions than with the
# built-in bank: both start-ups measured in a pseudo-terminal by vt_measure (median of the runs),
# and their ratio, which should stay within 3; then the peak memory of reading that file (--check,
# by GNU time where it is installed). Prints figures; it is no test.
# Usage: scripts/bank_title_time.sh [build-dir] [runs]   (defaults: build, 9)
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-9}"
measure="$build/tests/e2e/vt_measure"
game="$build/talverin"
[ -x "$measure" ] && [ -x "$game" ] || { echo "build $build first (cmake --build $build)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/talverin-title-XXXXXX")
trap 'rm -rf "$work"' EXIT
file="$work/questions.csv"
awk 'BEGIN {
    print "question,answer,reference"
    for (i = 0; i < 100000; i++)
        printf "In which chapter does the gleaner meet the kinsman number %d?,Boaz%d,Ruth 2:%d,boaz\n", i, i, i % 23 + 1
}' >"$file"

median() {
    "$measure" --idle-seconds 0 --runs "$runs" -- "$@" |
        sed -n 's/.*on screen after .*median \([0-9.]*\) ms.*/\1/p'
}
builtin=$(median "$game")
with_file=$(median "$game" --bank "$file")
echo "title after (median of $runs): built-in bank $builtin ms, 100,000-question CSV ($(wc -c <"$file") bytes) $with_file ms"
awk -v a="$builtin" -v b="$with_file" 'BEGIN {
    printf "ratio %.2f (goal: at most 3); the file adds %.1f ms\n", b / a, b - a
}'
if [ -x /usr/bin/time ]; then
    peak_kb=$(/usr/bin/time -f %M "$game" --check "$file" 2>&1 >/dev/null | tail -n 1)
    awk -v kb="$peak_kb" -v bytes="$(wc -c <"$file")" 'BEGIN {
        printf "peak memory reading it (--check): %.1f MB, for a file of %.1f MB\n", kb / 1024, bytes / 1048576
    }'
fi
