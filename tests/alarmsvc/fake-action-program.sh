#!/bin/sh
# A stand-in for the programs that alarm actions start (script host, sound player, notification
# command). Options first, then the arguments that the action added:
#   --record FILE   appends each added argument, one a line, and then a line "--" to FILE
#   --cat           prints the file that the last argument names
#   --print TEXT    prints TEXT on standard output
#   --error TEXT    prints TEXT on standard error
#   --exit N        ends with exit code N
#   --hang          leaves a helper behind that holds the output open, and waits for ever
record=""
cat=0
code=0
hang=0
while [ $# -gt 0 ]; do
    case "$1" in
    --record) record=$2; shift 2 ;;
    --cat) cat=1; shift ;;
    --print) printf '%s\n' "$2"; shift 2 ;;
    --error) printf '%s\n' "$2" >&2; shift 2 ;;
    --exit) code=$2; shift 2 ;;
    --hang) hang=1; shift ;;
    *) break ;;
    esac
done
if [ -n "$record" ]; then
    for arg in "$@"; do
        printf '%s\n' "$arg" >>"$record"
    done
    echo -- >>"$record"
fi
if [ "$cat" = 1 ]; then
    for last in "$@"; do :; done
    cat "$last"
fi
if [ "$hang" = 1 ]; then
    sleep 600 &
    wait
fi
exit "$code"
