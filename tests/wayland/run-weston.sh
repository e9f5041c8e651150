#!/usr/bin/env bash
# Runs a command as a client of a private, headless Weston compositor: its own runtime folder
# and socket, Qt on its Wayland platform. The compositor's log is shown when the command fails.
#   run-weston.sh <command> [args...]
set -uo pipefail
runtime=$(mktemp -d /tmp/tarvik-wayland.XXXXXX)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=tarvik-0 --idle-time=0 \
    --no-config --shell=desktop-shell.so --log="$runtime/weston.log" &
weston_pid=$!
for _ in $(seq 300); do
    [ -S "$runtime/tarvik-0" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$runtime/tarvik-0" ]; then
    echo "weston did not start" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY=tarvik-0 QT_QPA_PLATFORM=wayland
unset DISPLAY
"$@"
rc=$?
[ $rc -ne 0 ] && { echo "--- weston log" >&2; cat "$runtime/weston.log" >&2; }
exit $rc
