#!/bin/sh
# Runs a test program as a screen reader's desktop would run it: in a D-Bus session of its own with
# the accessibility bus (at-spi-bus-launcher), with Qt's accessibility bridge on, on a virtual X
# display of its own (tests/support/run-with-display.sh). Offscreen, Qt has no bridge and passes no
# accessibility change on. Listing the tests needs none of it.
case " $* " in
*" --gtest_list_tests "*) exec "$@" ;;
esac
if [ -z "${TARVEX_SCREEN_READER_BUS:-}" ]; then
    # The launcher puts the accessibility bus's socket under the runtime folder, or in one fixed
    # place of the home folder without one: runs side by side would take over each other's bus.
    RUNTIME_DIR=$(mktemp -d)
    TARVEX_SCREEN_READER_BUS=1 XDG_RUNTIME_DIR="$RUNTIME_DIR" dbus-run-session -- "$0" "$@"
    STATUS=$?
    rm -rf "$RUNTIME_DIR"
    exit "$STATUS"
fi
LAUNCHER=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$LAUNCHER" ]; then
    echo "run-with-screen-reader-bus: $LAUNCHER is missing (package at-spi2-core)" >&2
    exit 1
fi
"$LAUNCHER" >/dev/null 2>&1 &
LAUNCHER_PID=$!
trap 'kill "$LAUNCHER_PID" 2>/dev/null' EXIT
# Up to a minute: a loaded machine may take that long to start it; one that failed ends the wait.
n=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q true; do
    if ! kill -0 "$LAUNCHER_PID" 2>/dev/null || [ "$n" -ge 1200 ]; then
        echo "run-with-screen-reader-bus: the accessibility bus did not start" >&2
        exit 1
    fi
    n=$((n + 1))
    sleep 0.05
done
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON
"$(dirname "$0")/../../support/run-with-display.sh" "$@"
