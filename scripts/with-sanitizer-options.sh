#!/usr/bin/env bash
# Runs a command with the options of the sanitizer build (make sanitize); the programs it starts
# inherit them, helper programs and tools that a test runs included:
#
#     scripts/with-sanitizer-options.sh ctest --output-on-failure
#
# Any error ends the program that has it, undefined behaviour too, with a stack trace. Leaks are
# reported at exit, but for those inside the database drivers (tests/sanitize/lsan.supp). Options
# already in the environment come last and so win.
set -euo pipefail

if [ "$#" -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

exec "$@"
