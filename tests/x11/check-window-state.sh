#!/usr/bin/env bash
# Starts the real program on a private X server with a window manager, moves and sizes its window,
# exits with Ctrl+X and starts it again: the window must come back at the same place and size
# (the window manager's frame must not shift it), from the state file and not the settings file.
#   check-window-state.sh <path to tarvik>
set -uo pipefail
prog=${1:?program}
work=$(mktemp -d /tmp/tarvik-x11-state.XXXXXX)
xpid= wm= app=
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null;
      [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$prog" "$work/tarvik"
printf '[Startup]\r\nLoadFileAtStartup=0\r\n[Sort]\r\nAuto=0\r\n' >"$work/tarvik.ini"
export XDG_STATE_HOME="$work/state"
unset WAYLAND_DISPLAY
# The server picks a free display and reports it, so parallel runs never share one; it is not
# reset when its last client leaves, which could catch the window manager half started.
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm=$!
# A window mapped before the window manager has taken over would keep its unframed place.
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

start() {
    (cd "$work" && QT_QPA_PLATFORM=xcb exec ./tarvik) >>"$work/app.log" 2>&1 &
    app=$!
    win=
    for _ in $(seq 600); do
        win=$(xdotool search --onlyvisible --name '^Tarvik$' 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] || { echo "no main window appeared" >&2; cat "$work/app.log" >&2; exit 1; }
    sleep 0.5  # the window manager frames it
}
place() { xdotool getwindowgeometry "$win" | sed -n 's/^ *\(Position\|Geometry\): \([0-9,x]*\).*/\2/p' | tr '\n' ' '; }
quit() {
    xdotool windowactivate --sync "$win" && xdotool key --clearmodifiers ctrl+x
    for _ in $(seq 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && { echo "the program did not end on Ctrl+X" >&2; exit 1; }
    app=
}

start
xdotool windowsize --sync "$win" 600 400
xdotool windowmove --sync "$win" 170 120
sleep 0.5
left=$(place)
quit
[ -s "$work/state/tarvik/state" ] || { echo "no state file was written" >&2; exit 1; }
grep -q 'x=\|width=' "$work/tarvik.ini" && { echo "the settings file got the window's state" >&2; exit 1; }
start
back=$(place)
quit
[ "$back" = "$left" ] || { echo "window left at $left came back at $back" >&2; cat "$work/state/tarvik/state" >&2; exit 1; }
echo "window came back at $back"
