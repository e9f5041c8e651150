#!/usr/bin/python3
"""What a screen reader hears of the real program: it starts with a notes file, the Down key moves
the selection, and the events that reach AT-SPI must name the row the keyboard moved to (a list
item with the note's text as its name and its priority as its description).

    check-screen-reader.py <path to tarvik>      (run inside run-accessible.sh)
"""
import os
import shutil
import subprocess
import sys
import tempfile

import pyatspi
from gi.repository import GLib

NOTES = [("first", 0), ("second", 1), ("third", 2)]


def start_program(program, work):
    # A copy of its own, so its settings file is the one written here.
    shutil.copy(program, os.path.join(work, "tarvik"))
    with open(os.path.join(work, "Tarvik.txt"), "wb") as f:
        for text, priority in NOTES:
            f.write(f"{text}[||]c[||][||]{priority}\r\n".encode("cp1251"))
    with open(os.path.join(work, "tarvik.ini"), "wb") as f:
        f.write(b"[Startup]\r\nLoadFileAtStartup=1\r\nLoadFileName=Tarvik.txt\r\n[Sort]\r\nAuto=0\r\n")
    log = open(os.path.join(work, "app.log"), "wb")
    return subprocess.Popen(["./tarvik"], cwd=work, stdout=log, stderr=subprocess.STDOUT)


def main():
    program = sys.argv[1]
    heard = []

    def on_event(event):
        try:
            source = event.source
            if source.getApplication().name != "Tarvik":
                return
            heard.append((event.type, source.getRoleName(), source.name, source.description,
                          event.detail1))
        except Exception as error:  # an object gone by the time it is read
            heard.append((event.type, "?", str(error), "", 0))

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused",
                                           "object:state-changed:selected")
    with tempfile.TemporaryDirectory(prefix="tarvik-a11y.") as work:
        app = start_program(program, work)
        try:
            def press_down():
                # No window manager: the window is given the keyboard focus directly.
                found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Tarvik - ",
                                        "windowfocus", "--sync"], timeout=60)
                if found.returncode == 0:
                    subprocess.run(["xdotool", "key", "--delay", "300", "Down", "Down"])
                GLib.timeout_add(3000, stop)
                return False

            def stop():
                pyatspi.Registry.stop()
                return False

            GLib.timeout_add(500, press_down)
            GLib.timeout_add(90000, stop)
            pyatspi.Registry.start()
        finally:
            app.terminate()
            app.wait()
            with open(os.path.join(work, "app.log"), "rb") as f:
                app_log = f.read().decode(errors="replace")

    for entry in heard:
        print(entry)
    focused = [(role, name, description) for kind, role, name, description, on in heard
               if kind == "object:state-changed:focused" and on == 1]
    selected = [(role, name, description) for kind, role, name, description, on in heard
                if kind == "object:state-changed:selected" and on == 1]
    wanted = [("list item", "second", "обычный"), ("list item", "third", "низкий")]
    if focused[-2:] != wanted or selected[-2:] != wanted:
        print("focus went to", focused, "and selection to", selected, "; wanted", wanted,
              file=sys.stderr)
        print(app_log, file=sys.stderr)
        return 1
    print("the screen reader heard each row the keyboard moved to, by its text and priority")
    return 0


if __name__ == "__main__":
    sys.exit(main())
