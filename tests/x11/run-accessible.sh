#!/usr/bin/env bash
# Runs a command on a private X server inside a private D-Bus session, with Qt on X11 and its
# accessibility bridge on whether or not a screen reader runs, as a screen reader's user has it.
# The suite runs with the offscreen platform, where Qt has no accessibility; so this sets the
# platform itself.
#   run-accessible.sh <command> [args...]
set -uo pipefail
shown=$(mktemp /tmp/tarvik-a11y-display.XXXXXX)
xpid=
cleanup() {
    [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
    rm -f "$shown"
}
trap cleanup EXIT
# The server picks a free display and reports it, so that parallel runs never share one.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$shown" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 300); do [ -s "$shown" ] && break; sleep 0.1; done
[ -s "$shown" ] || { echo "Xvfb reported no display" >&2; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$shown")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Qt's bridge waits for the accessibility bus to be running, as it is on a desktop with a screen
# reader; asking for its address starts it.
dbus-run-session -- bash -c '
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null || { echo "no accessibility bus (at-spi2-core)" >&2; exit 1; }
    exec "$@"' run-accessible "$@"
