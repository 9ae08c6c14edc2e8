#!/bin/sh
# Runs a test program as a screen reader's desktop would run it: on a virtual X display of its own,
# in a D-Bus session of its own with the accessibility bus (at-spi-bus-launcher), and with Qt's
# accessibility bridge on. Offscreen, Qt has no bridge and passes no accessibility change on.
# Listing the tests needs none of it.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
if [ -z "${TARVEX_SCREEN_READER_BUS:-}" ]; then
    TARVEX_SCREEN_READER_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
LAUNCHER=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$LAUNCHER" ]; then
    echo "run-with-screen-reader-bus: $LAUNCHER is missing (package at-spi2-core)" >&2
    exit 1
fi
"$LAUNCHER" >/dev/null 2>&1 &
LAUNCHER_PID=$!
FD_FILE=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$FD_FILE" 2>/dev/null &
XVFB_PID=$!
trap 'kill "$XVFB_PID" "$LAUNCHER_PID" 2>/dev/null; rm -f "$FD_FILE"' EXIT
n=0
until [ -s "$FD_FILE" ] &&
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus 2>/dev/null | grep -q true; do
    if ! kill -0 "$XVFB_PID" 2>/dev/null || ! kill -0 "$LAUNCHER_PID" 2>/dev/null || [ "$n" -ge 200 ]; then
        echo "run-with-screen-reader-bus: Xvfb or the accessibility bus did not start" >&2
        exit 1
    fi
    n=$((n + 1))
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$FD_FILE")
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
# As run-with-display.sh: on a real display Qt's D-Bus and font libraries keep allocations to the
# end, which the sanitizer build's leak check cannot name.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
    export ASAN_OPTIONS
fi
"$@"
