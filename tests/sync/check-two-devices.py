#!/usr/bin/env python3
"""Two Syncthing devices on loopback share one folder; a Tarvik window is open on each copy.

    check-two-devices.py <path to tarvik>

The devices have keys generated for the run, discovery, relays and NAT off, ports picked free at
run time, and watch their folders with fsWatcherDelayS=1. The windows run on a private Xvfb with
openbox and are driven by keys (xdotool). The run goes through:
  1. an unchanged side shows the other's saved note (its own next save keeps both);
  2. a changed side takes in the other's saved note and keeps its own;
  3. both sides save while one device is paused (REST API), so the engine's conflict is certain;
     after the conflict copy, the merges and one more save on each side, both files are equal,
     hold every note once, and no conflict copy is left in either folder.
Every wait polls (the REST API, the files, the captions) with a generous bound; nothing sleeps a
fixed time to let something happen.
"""

import ctypes
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

WAIT_S = 90  # the longest any one step may take on a loaded machine
API_KEY = "tarvik-sync-test-key"


def wait_for(what, condition, timeout=WAIT_S, step=0.2):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


def die_with_parent():
    """Run in a child before it starts: it ends when this script ends, also when the script is
    killed at the suite's time limit, so no engine or window outlives the test."""
    ctypes.CDLL(None, use_errno=True).prctl(1, 15)  # PR_SET_PDEATHSIG, SIGTERM


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def notes_in(path):
    """The note texts of a notes file, in order; None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    return [line.split(b"[||]")[0].decode("cp1251") for line in data.split(b"\r\n") if line]


class Device:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name, "syncthing")
        self.folder = os.path.join(root, name, "Sync")
        self.file = os.path.join(self.folder, "Tarvik.txt")
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        # A save's temporary file is the program's own business.
        with open(os.path.join(self.folder, ".stignore"), "w") as f:
            f.write(".*.tarvik-save.*\n")
        out = subprocess.run(["syncthing", "generate", "--home=" + self.home,
                              "--no-default-folder"], capture_output=True, text=True, check=True)
        self.id = next(line.split("Device ID:")[1].strip()
                       for line in (out.stdout + out.stderr).splitlines() if "Device ID:" in line)
        self.port = free_port()
        self.gui_port = free_port()
        self.process = None

    def configure(self, peer):
        path = os.path.join(self.home, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        for device in root.findall("device"):
            root.remove(device)
        for folder in root.findall("folder"):
            root.remove(folder)
        for dev, address in ((self, "dynamic"), (peer, "tcp://127.0.0.1:%d" % peer.port)):
            d = ET.SubElement(root, "device", id=dev.id, name=dev.name, compression="metadata",
                              introducer="false")
            ET.SubElement(d, "address").text = address
            ET.SubElement(d, "paused").text = "false"
        folder = ET.SubElement(root, "folder", id="tarvik", label="tarvik", path=self.folder,
                               type="sendreceive", rescanIntervalS="60", fsWatcherEnabled="true",
                               fsWatcherDelayS="1", ignorePerms="false", autoNormalize="true")
        ET.SubElement(folder, "filesystemType").text = "basic"
        for dev in (self, peer):
            ET.SubElement(folder, "device", id=dev.id, introducedBy="")
        ET.SubElement(folder, "minDiskFree", unit="%").text = "0"
        # Missing, it would be 0: the losing version thrown away rather than kept as a copy.
        ET.SubElement(folder, "maxConflicts").text = "10"
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        gui.find("apikey").text = API_KEY
        options = root.find("options")
        settings = {
            "listenAddress": "tcp://127.0.0.1:%d" % self.port,
            "globalAnnounceEnabled": "false",
            "localAnnounceEnabled": "false",
            "relaysEnabled": "false",
            "natEnabled": "false",
            "startBrowser": "false",
            "urAccepted": "-1",
            "autoUpgradeIntervalH": "0",
            "crashReportingEnabled": "false",
            "reconnectionIntervalS": "1",
            "minHomeDiskFree": "0",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        tree.write(path)

    def start(self, log):
        env = dict(os.environ, STNODEFAULTFOLDER="1", STNOUPGRADE="1",
                   HOME=os.path.dirname(self.home))
        self.process = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade"], stdout=log, stderr=subprocess.STDOUT, env=env,
            preexec_fn=die_with_parent)

    def rest(self, method, path):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.gui_port, path),
                                         method=method, headers={"X-API-Key": API_KEY})
        with urllib.request.urlopen(request, timeout=10) as response:
            body = response.read()
        return json.loads(body) if body else None

    def connected_to(self, peer):
        try:
            connections = self.rest("GET", "/rest/system/connections")["connections"]
        except OSError:
            return False
        return connections.get(peer.id, {}).get("connected", False)

    def idle(self):
        try:
            status = self.rest("GET", "/rest/db/status?folder=tarvik")
        except OSError:
            return False
        return status.get("state") == "idle" and status.get("needFiles", 1) == 0

    def conflict_copies(self):
        return sorted(name for name in os.listdir(self.folder) if ".sync-conflict-" in name)


class Screen:
    """A private X server with a window manager."""

    def __init__(self, work):
        # The server picks a free display and writes its number, so parallel runs never share one.
        display_file = os.path.join(work, "display")
        with open(display_file, "w") as f:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(f.fileno()), "-noreset", "-screen", "0",
                 "1280x800x24", "-nolisten", "tcp"], pass_fds=(f.fileno(),),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_for("Xvfb to report its display",
                 lambda: open(display_file).read().strip(), timeout=30)
        self.display = ":" + open(display_file).read().strip()
        wait_for("Xvfb to take clients", lambda: subprocess.run(
            ["xdpyinfo"], env=self.env(), capture_output=True).returncode == 0, timeout=30)
        self.wm = subprocess.Popen(["openbox"], env=self.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        wait_for("the window manager", lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
            capture_output=True).stdout, timeout=30)

    def env(self, **more):
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(more)
        return env

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env(), capture_output=True,
                              text=True).stdout.strip()

    def stop(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait(timeout=10)


class Window:
    """The real program started in a device's folder, its start-up file that folder's list."""

    def __init__(self, screen, device, work):
        self.screen = screen
        self.device = device
        app = os.path.join(work, device.name, "app")
        os.makedirs(app)
        shutil.copy(sys.argv[1], os.path.join(app, "tarvik"))
        user = os.path.join(work, device.name, "user")
        os.makedirs(user)
        self.log = open(os.path.join(work, device.name, "tarvik.log"), "w")
        self.process = subprocess.Popen(
            [os.path.join(app, "tarvik")], cwd=device.folder, stdout=self.log,
            stderr=subprocess.STDOUT, preexec_fn=die_with_parent,
            env=screen.env(HOME=user, XDG_CONFIG_HOME=os.path.join(user, "config"),
                           XDG_STATE_HOME=os.path.join(user, "state"),
                           XDG_DATA_HOME=os.path.join(user, "data")))
        self.id = wait_for("the window on " + device.name, lambda: self.find("^Tarvik - "))

    def find(self, name):
        found = self.screen.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                    "--name", name)
        return found.splitlines()[0] if found else None

    def title(self):
        return self.screen.xdotool("getwindowname", self.id)

    def keys(self, *keys, window=None):
        self.screen.xdotool("windowactivate", "--sync", window or self.id)
        self.screen.xdotool("key", "--clearmodifiers", "--delay", "80", *keys)

    def add(self, text):
        self.keys("Insert")
        editor = wait_for("the note editor", lambda: self.find("^Добавление заметки$"))
        self.screen.xdotool("windowactivate", "--sync", editor)
        self.screen.xdotool("type", "--delay", "30", text)
        self.keys("Return", window=editor)
        wait_for("the editor to close", lambda: not self.find("^Добавление заметки$"))
        wait_for(text + " to mark the list changed", lambda: self.title().endswith(" (*)"))

    def save(self):
        self.keys("ctrl+s")
        wait_for("the save on " + self.device.name, lambda: not self.title().endswith(" (*)"))

    def save_after_merge(self):
        """Saves a list that is to take in a file that just arrived. The merge waits a moment
        for the file to settle; a save just before it finds the file changed and asks. "Нет"
        keeps the file, and the merge, which waited while the question was open, follows."""
        for _ in range(20):
            self.keys("ctrl+s")
            question = wait_for("the save or its question", lambda: (
                not self.title().endswith(" (*)") and "saved") or self.find("^Файл изменен$"))
            if question == "saved":
                return
            self.keys("Escape", window=question)
            print(self.device.name, "saved before the merge; saving again", file=sys.stderr)
            wait_for("the question to close", lambda: not self.find("^Файл изменен$"))
        raise AssertionError("the merge on " + self.device.name + " never came")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def main():
    work = tempfile.mkdtemp(prefix="tarvik-sync.")
    devices, windows, screen = [], [], None
    log = open(os.path.join(work, "syncthing.log"), "w")
    try:
        a, b = Device(work, "A"), Device(work, "B")
        devices = [a, b]
        a.configure(b)
        b.configure(a)
        with open(a.file, "wb") as f:
            f.write("start[||][||][||]1\r\n".encode("cp1251"))
        for device in devices:
            device.start(log)
        wait_for("the devices to connect", lambda: a.connected_to(b) and b.connected_to(a))
        wait_for("the first list to reach B", lambda: notes_in(b.file) == ["start"])

        screen = Screen(work)
        wa, wb = Window(screen, a, work), Window(screen, b, work)
        windows = [wa, wb]

        # 1. B's list is unchanged: it follows A's save, and B's own save keeps A's note.
        wa.add("from A one")
        wa.save()
        wait_for("A's note to reach B", lambda: "from A one" in (notes_in(b.file) or []))
        wb.add("from B one")
        wb.save_after_merge()
        wait_for("both notes in both files", lambda: all(
            sorted(notes_in(d.file) or []) == ["from A one", "from B one", "start"]
            for d in devices))

        # 2. B has an unsaved note when A's next save arrives: B takes it in and keeps its own.
        wb.add("from B two")
        wa.add("from A two")
        wa.save()
        wait_for("A's second note to reach B", lambda: "from A two" in (notes_in(b.file) or []))
        wb.save_after_merge()
        expected = sorted(["start", "from A one", "from B one", "from A two", "from B two"])
        wait_for("B's merged save in both files",
                 lambda: all(sorted(notes_in(d.file) or []) == expected for d in devices))

        # 3. Both save while the devices cannot reach each other: a certain conflict.
        wait_for("A to follow B's save", lambda: a.idle() and b.idle())
        a.rest("POST", "/rest/system/pause?device=" + b.id)
        wait_for("the devices to part", lambda: not a.connected_to(b) and not b.connected_to(a))
        wa.add("from A three")
        wb.add("from B three")
        wa.save()
        wb.save()
        # Each device records its own save before they meet: the versions are then concurrent.
        for device in devices:
            device.rest("POST", "/rest/db/scan?folder=tarvik")
        a.rest("POST", "/rest/system/resume?device=" + b.id)
        wait_for("the devices to meet again", lambda: a.connected_to(b) and b.connected_to(a))
        wait_for("the engine's conflict copy",
                 lambda: a.conflict_copies() or b.conflict_copies())
        # Each side merges what it gets (the other's file, the conflict copy) and saves again
        # whenever that left its list changed, until both files are one.
        everything = sorted(expected + ["from A three", "from B three"])

        def settled():
            return (all(sorted(os.listdir(d.folder)) == [".stfolder", ".stignore", "Tarvik.txt"]
                        for d in devices) and all(sorted(notes_in(d.file) or []) == everything for d in devices) and
                    notes_in(a.file) == notes_in(b.file) and
                    not a.conflict_copies() and not b.conflict_copies() and
                    a.idle() and b.idle() and
                    not any(w.title().endswith(" (*)") for w in windows))

        def save_what_changed():
            for window in windows:
                if window.title().endswith(" (*)"):
                    window.save_after_merge()
            return settled()

        wait_for("the merges to reach both files", save_what_changed, timeout=3 * WAIT_S,
                 step=1.0)
        for device in devices:
            check(sorted(notes_in(device.file)) == everything, device.name + " lost a note")

        def trashed(device):
            trash = os.path.join(work, device.name, "user", "data", "Trash", "files")
            return [n for n in os.listdir(trash) if ".sync-conflict-" in n] if os.path.isdir(
                trash) else []

        check(trashed(a) or trashed(b), "no conflict copy went to a trash")
        print("ok: both files hold", len(everything), "notes; no conflict copy left")
        return 0
    except Exception:
        for name in ("A", "B"):
            path = os.path.join(work, name, "Sync")
            if os.path.isdir(path):
                for entry in sorted(os.listdir(path)):
                    print(name, entry, notes_in(os.path.join(path, entry))
                          if entry.endswith(".txt") else "", file=sys.stderr)
        for window in windows:
            print(window.device.name, "caption:", window.title(), file=sys.stderr)
        if screen:
            for w in screen.xdotool("search", "--onlyvisible", "--name", ".").splitlines():
                print("window:", screen.xdotool("getwindowname", w), file=sys.stderr)
        raise
    finally:
        for window in windows:
            window.stop()
        if screen:
            screen.stop()
        for device in devices:
            if device.process:
                device.process.terminate()
                device.process.wait(timeout=20)
        log.close()
        if os.environ.get("KEEP"):
            print("kept", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
