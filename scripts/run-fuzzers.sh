#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (make fuzz) one after the other, each for a bounded time
# from its seed corpus in tests/fuzz/corpus/<name>/:
#
#     scripts/run-fuzzers.sh BUILD_DIR [SECONDS [NAME...]]
#
# Without names, every target in BUILD_DIR/fuzz/ runs; SECONDS is 60 by default. What a target
# adds to its corpus goes to BUILD_DIR/fuzz-work/<name>/corpus/, never into the repository; an
# input that crashes, leaks or hangs it is kept there as crash-*, leak-* or timeout-*, and
# BUILD_DIR/fuzz/fuzz_<name> FILE runs it again. Ends with the runs of each target, and fails
# when a target found something.
set -euo pipefail

if [ "$#" -lt 1 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS [NAME...]]" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

names=("$@")
if [ "${#names[@]}" -eq 0 ]; then
    for program in "$build"/fuzz/fuzz_*; do
        [ -x "$program" ] && names+=("${program##*/fuzz_}")
    done
fi
if [ "${#names[@]}" -eq 0 ]; then
    echo "run-fuzzers: no fuzz targets in $build/fuzz (make fuzz builds them)" >&2
    exit 1
fi

summary=()
failed=0
for name in "${names[@]}"; do
    program="$build/fuzz/fuzz_$name"
    seeds="$root/tests/fuzz/corpus/$name"
    work="$build/fuzz-work/$name"
    if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
        echo "run-fuzzers: $name needs $program and $seeds" >&2
        exit 1
    fi
    mkdir -p "$work/corpus"
    echo "run-fuzzers: $name for $seconds s"
    # An input that takes more than 25 s is a hang; the first corpus folder takes what is new.
    status=0
    "$root/scripts/with-sanitizer-options.sh" "$program" -max_total_time="$seconds" -timeout=25 \
        -rss_limit_mb=2048 -artifact_prefix="$work/" "$work/corpus" "$seeds" >"$work/fuzz.log" 2>&1 ||
        status=$?
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$work/fuzz.log" | tail -n 1)
    if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
        tail -n 60 "$work/fuzz.log" >&2
        summary+=("$(printf '%-20s FOUND SOMETHING (exit code %d), see %s' "$name" "$status" "$work")")
        failed=1
    else
        summary+=("$(printf '%-20s %12d runs, nothing found' "$name" "$runs")")
    fi
done

echo
echo "run-fuzzers: $seconds s per target"
printf '%s\n' "${summary[@]}"
exit "$failed"
