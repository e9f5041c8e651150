#!/usr/bin/env bash
# Starts the real program on Wayland (run under run-weston.sh) from a fresh folder with a start-up
# notes file, and watches the client's side of the protocol until the main window is mapped:
# its app id and caption are set and a drawn buffer is committed after the compositor's configure.
#   check-program-start.sh <path to tarvik>
set -uo pipefail
prog=${1:?program}
work=$(mktemp -d /tmp/tarvik-wayland-start.XXXXXX)
app=
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -z "${KEEP:-}" ] && rm -rf "$work"' EXIT
# A copy of the program keeps its settings file beside it, in the scratch folder.
cp "$prog" "$work/tarvik"
# The program keeps its window state; this run must not touch the user's.
export XDG_STATE_HOME="$work/state"
printf 'Call Ann[||][||][||]0\r\nBuy milk[||]two litres[||][||]1\r\n' >"$work/Tarvik.txt"
(cd "$work" && WAYLAND_DEBUG=client exec ./tarvik) >"$work/app.log" 2>&1 &
app=$!
mapped=0
for _ in $(seq 600); do
    if grep -q 'set_app_id("org.tarvik.Tarvik")' "$work/app.log" &&
        grep -q 'set_title("Tarvik - Tarvik.txt")' "$work/app.log" &&
        awk '/ack_configure/ { configured = 1 }
             configured && /wl_surface@[0-9]+\.attach\(wl_buffer@/ { drawn = 1 }
             END { exit !drawn }' "$work/app.log"; then
        mapped=1
        break
    fi
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if [ $mapped -ne 1 ]; then
    echo "the main window was not shown on Wayland; the client's log:" >&2
    grep -v '^\[' "$work/app.log" >&2
    tail -40 "$work/app.log" >&2
    exit 1
fi
grep -q 'qt.qpa' "$work/app.log" && grep 'qt.qpa' "$work/app.log" >&2
echo "main window shown on Wayland: caption \"Tarvik - Tarvik.txt\", app id org.tarvik.Tarvik"
