#!/usr/bin/env bash
# Starts the real program on a private X server and checks what a dock reads off its window: the
# class named by the desktop entry's StartupWMClass, and an icon of its own.
#   check-window-class.sh <path to tarvik> <desktop entry>
set -uo pipefail
prog=${1:?program}
entry=${2:?desktop entry}
work=$(mktemp -d /tmp/tarvik-x11.XXXXXX)
xpid= app=
trap '[ -n "$app" ] && kill "$app" 2>/dev/null; [ -n "$xpid" ] && { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; }; rm -rf "$work"' EXIT
cp "$prog" "$work/tarvik"
# The server takes a free display itself and reports its number, so runs beside this one never
# share a display. Without -noreset it resets when its last client (the probe below) leaves and
# refuses the program's connection meanwhile.
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
# A busy machine (the rest of the suite runs beside this) can take seconds for each step below.
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
d=$(tr -dc 0-9 <"$work/display")
[ -n "$d" ] || { echo "Xvfb reported no display" >&2; exit 1; }
export DISPLAY=":$d"
unset WAYLAND_DISPLAY
# The program keeps its window state; this run must not touch the user's.
export XDG_STATE_HOME="$work/state"
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb :$d did not start" >&2; exit 1; }
(cd "$work" && QT_QPA_PLATFORM=xcb exec ./tarvik) >"$work/app.log" 2>&1 &
app=$!
# The window is mapped before Qt has set all its properties; wait for the class and the icon.
win=
for _ in $(seq 600); do
    for w in $(xdotool search --name '^Tarvik$' 2>/dev/null); do
        # Read whole before searching: grep -q leaving early would break xprop's pipe.
        props=$(xprop -id "$w" WM_CLASS _NET_WM_ICON 2>/dev/null)
        grep -q '^WM_CLASS(STRING) = ' <<<"$props" && grep -q 'Icon (32 x 32)' <<<"$props" && win=$w
    done
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "no main window with a class and a 32 x 32 icon appeared" >&2; cat "$work/app.log" >&2; exit 1; }
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
class=$(xprop -id "$win" WM_CLASS | sed -n 's/.*= ".*", "\(.*\)"$/\1/p')
[ -n "$wanted" ] && [ "$class" = "$wanted" ] ||
    { echo "window class '$class', desktop entry wants '$wanted'" >&2; exit 1; }
echo "window class $class matches the desktop entry; the window has its icon"
