#!/bin/sh
# Runs a test program on a virtual X display of its own: the embedded browser draws nothing on the
# offscreen platform. Xvfb picks a free display itself (-displayfd), so tests may run in parallel.
# Listing the tests needs no display.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
FD_FILE=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$FD_FILE" 2>/dev/null &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null; rm -f "$FD_FILE"' EXIT
# Up to a minute: a loaded machine may take that long to start it; one that failed ends the wait.
n=0
while [ ! -s "$FD_FILE" ]; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$n" -ge 1200 ]; then
        echo "run-with-display: Xvfb did not start" >&2
        exit 1
    fi
    n=$((n + 1))
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$FD_FILE")
export DISPLAY
# On a real display Qt loads D-Bus, fontconfig, the GL drivers and the browser engine, which keep
# allocations to the end or unload before the leak check runs (frames of an unknown module that no
# suppression can name), and the browser engine frees some objects with a sized delete of another
# size: in the sanitizer build these programs are checked for every error but those two.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0:new_delete_type_mismatch=0"
    export ASAN_OPTIONS
fi
"$@"
