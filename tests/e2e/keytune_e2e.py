"""Support for end-to-end tests of the real Keytune under Xvfb.

A Session gives each test a private world: a temporary folder for the runtime,
configuration and data folders, its own Xvfb display, the virtual keyboard
with a trace and a state file, Keytune itself, and optionally a stand-in tray.
Every test process runs under one dbus-run-session with the accessibility bus
started inside it (run_tests() arranges both), so AT-SPI sees Keytune's
controls as a screen reader would.

    import keytune_e2e as e2e

    class MyTest(e2e.TestCase):
        def test_something(self):
            s = self.session(tray=True)          # started; ended after the test
            wid = s.wait_for_window()
            s.click("FUNC_REPORT3")
            self.assertTrue(s.accessible("check box", "Report rate 3").checked)

    if __name__ == "__main__":
        e2e.run_tests()

See README.md beside this file.
"""
import atexit
import contextlib
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
SYSTEM_PYTHON = "/usr/bin/python3"
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
BUS_MARK = "KEYTUNE_E2E_IN_BUS"
SKIP_CODE = 77  # ctest's SKIP_RETURN_CODE for these tests


def stage_dir():
    """The staged program folder: KEYTUNE_STAGE_DIR, else the folder ctest passes
    (KEYTUNE_E2E_STAGE, the build's Keytune), else build/Keytune beside the sources."""
    folder = os.environ.get("KEYTUNE_STAGE_DIR") or os.environ.get("KEYTUNE_E2E_STAGE")
    return Path(folder) if folder else HERE.parent.parent / "build" / "Keytune"


STAGE = stage_dir()
KEYTUNE = STAGE / "keytune"
VKBD = STAGE / "keytune-vkbd"
CLI = STAGE / "keytune-cli"
SKINS = STAGE / "Skins"

# Keytune's single-instance lock and socket, in XDG_RUNTIME_DIR.
INSTANCE_LOCK = "RX47P20C.lock"
INSTANCE_SOCKET = "RX47P20C.sock"

# Tray pictures by id: no keyboard, keyboard attached, highlight.
TRAY_PICTURES = (128, 141, 142)


# ---------------------------------------------------------------- set-up ---

def missing_tools():
    """What the end-to-end runs need and this machine lacks (empty when all is there)."""
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "convert", "identify", "xev",
                                 "stdbuf", "dbus-run-session")
               if shutil.which(tool) is None]
    if not os.access(AT_SPI_LAUNCHER, os.X_OK):
        missing.append(AT_SPI_LAUNCHER)
    for module in ("pyatspi", "dbus", "gi"):
        try:
            __import__(module)
        except ImportError:
            missing.append("python3 module " + module)
    return missing


def _die_with_parent():
    # Children end when the test process ends, even when it is killed.
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def spawn(args, env=None, log=None, **kwargs):
    """Starts a process that ends with the test process at the latest.

    `log`: a file that gets the process's standard error (and its standard
    output unless `stdout` is given), appended to."""
    if log is None:
        return subprocess.Popen([str(a) for a in args], env=env, preexec_fn=_die_with_parent,
                                **kwargs)
    with open(log, "a") as sink:
        kwargs.setdefault("stdout", sink)
        return subprocess.Popen([str(a) for a in args], env=env, preexec_fn=_die_with_parent,
                                stderr=sink, **kwargs)


def end_process(process, grace=3.0):
    """Ends a process this module started: SIGTERM, then SIGKILL after `grace` seconds."""
    if process is None or process.poll() is not None:
        return
    with contextlib.suppress(ProcessLookupError):
        process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            process.kill()
        process.wait()


_accessibility_bus = None


def _start_accessibility_bus():
    global _accessibility_bus
    if _accessibility_bus is not None:
        return
    # The launcher puts the accessibility bus's socket at a fixed name in the
    # runtime folder (else ~/.cache): a private folder keeps parallel test
    # processes off each other's bus.
    runtime = tempfile.mkdtemp(prefix="keytune-e2e-a11y-")
    atexit.register(shutil.rmtree, runtime, True)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env.pop("DISPLAY", None)
    _accessibility_bus = spawn([AT_SPI_LAUNCHER, "--launch-immediately"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    atexit.register(end_process, _accessibility_bus)
    # Ready once the launcher's name is on the session bus, it tells the
    # accessibility bus's address and that bus takes a connection: the name
    # comes before the bus itself, and a program that asks in between stops
    # with "Couldn't connect to accessibility bus".
    import dbus
    bus = dbus.SessionBus()
    wait_for(lambda: _accessibility_bus.poll() is not None or bus.name_has_owner("org.a11y.Bus"),
             30, "the accessibility bus launcher to own its name")
    wait_for(lambda: _accessibility_bus.poll() is not None or _accessibility_bus_answers(bus),
             30, "the accessibility bus to take connections")
    if _accessibility_bus.poll() is not None:
        raise RuntimeError("at-spi-bus-launcher ended (%s)" % _accessibility_bus.returncode)


def _accessibility_bus_answers(bus):
    """True when org.a11y.Bus gives an address that takes a connection."""
    import dbus
    try:
        launcher = bus.get_object("org.a11y.Bus", "/org/a11y/bus")
        address = str(launcher.GetAddress(dbus_interface="org.a11y.Bus", timeout=5))
        if not address:
            return False
        connection = dbus.bus.BusConnection(address)
        connection.close()
        return True
    except dbus.exceptions.DBusException:
        return False


def enter_session_bus():
    """Re-runs the calling script under dbus-run-session with the system python
    (the python3 on PATH may be another one), unless it runs there already."""
    if os.environ.get(BUS_MARK) != "1":
        if shutil.which("dbus-run-session") is None or not os.access(SYSTEM_PYTHON, os.X_OK):
            print("skipped: dbus-run-session or %s is missing" % SYSTEM_PYTHON)
            sys.exit(SKIP_CODE)
        env = dict(os.environ, **{BUS_MARK: "1"})
        script = os.path.abspath(sys.argv[0])
        os.execvpe("dbus-run-session",
                   ["dbus-run-session", "--", SYSTEM_PYTHON, script] + sys.argv[1:], env)


def run_tests():
    """Runs the unittest cases of __main__ inside a private session bus.

    Enters the session bus (enter_session_bus), exits with 77 (skipped) when a
    tool is missing, starts the accessibility bus, then runs unittest.main().
    """
    enter_session_bus()
    missing = missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing) + " (scripts/deps install adds them)")
        sys.exit(SKIP_CODE)
    if not KEYTUNE.exists():
        print("skipped: no staged program at %s (build first)" % STAGE)
        sys.exit(SKIP_CODE)
    # A SIGTERM (ctest's time-out) still runs the clean-ups.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    _start_accessibility_bus()
    unittest.main(verbosity=2)


# ------------------------------------------------------------- utilities ---

def wait_for(predicate, timeout=10.0, what="the condition", interval=0.02):
    """Polls `predicate` until it returns something true; returns that value.

    Raises AssertionError naming `what` when `timeout` seconds pass first.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def bus_interface_members(node, interface):
    """The methods (with their arguments) and properties of a D-Bus interface in
    an introspection tree, sorted: the running object's and the installed
    description's compare equal when they offer the same."""
    found = next(i for i in node.iter("interface") if i.get("name") == interface)
    return sorted(
        [("method", m.get("name"),
          tuple((a.get("type"), a.get("direction", "in")) for a in m.iter("arg")))
         for m in found.iter("method")] +
        [("property", p.get("name"), p.get("type"), p.get("access"))
         for p in found.iter("property")])


def reads_cover(frames, size):
    """Whether the frames' offsets and lengths cover bytes 0..size contiguously
    and in order."""
    at = 0
    for frame in frames:
        if frame.offset != at:
            return False
        at += frame.length
    return at == size


def holds_for(predicate, seconds, interval=0.02):
    """True when `predicate` stays true for `seconds` (a check that something does not happen)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not predicate():
            return False
        time.sleep(interval)
    return bool(predicate())


def skin_rect(key, ini="Main.ini", section="BUTTONINFO"):
    """(x, y, width, height) of `key` in a staged skin file, in window pixels."""
    wanted_section = section.lower()
    wanted_key = key.lower()
    current = None
    for raw in (SKINS / ini).read_text(encoding="utf-8", errors="replace").splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1].strip().lower()
        elif current == wanted_section and "=" in line:
            name, value = line.split("=", 1)
            if name.strip().lower() == wanted_key:
                parts = [int(p) for p in value.split(",")[:4]]
                return tuple(parts)
    raise KeyError("%s has no %s/%s" % (ini, section, key))


def rect_centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


class Frame:
    """One traced 64-byte frame: '>' request to the keyboard, '<' its response."""

    def __init__(self, direction, data):
        self.direction = direction
        self.bytes = data

    command = property(lambda self: self.bytes[3])
    length = property(lambda self: self.bytes[4])
    offset = property(lambda self: self.bytes[5] | self.bytes[6] << 8)
    status = property(lambda self: self.bytes[7])
    payload = property(lambda self: self.bytes[8:8 + self.length])
    request = property(lambda self: self.direction == ">")

    def __repr__(self):
        return "%s cmd %02x len %d off %d st %02x %s" % (
            self.direction, self.command, self.length, self.offset, self.status,
            self.payload.hex(" "))


def parse_trace(text):
    frames = []
    for line in text.splitlines():
        if len(line) < 3 or line[0] not in "<>":
            continue
        try:
            data = bytes.fromhex(line[2:])
        except ValueError:
            continue  # a line still being written
        if len(data) == 64:
            frames.append(Frame(line[0], data))
    return frames


# Keyboard command numbers, as the trace shows them.
CMD_BEGIN, CMD_END, CMD_READ_INFO, CMD_WRITE_INFO = 1, 2, 3, 4
CMD_READ_PARAMS, CMD_WRITE_PARAMS, CMD_READ_KEYMAP, CMD_WRITE_KEYMAP = 5, 6, 7, 8
CMD_READ_MACROS, CMD_WRITE_MACROS, CMD_READ_DEFAULT_KEYMAP, CMD_WRITE_COLOURS = 9, 10, 15, 17


class MapWatcher:
    """Records every map and unmap of a top-level window on a display (xev on the root).

    Each event is (monotonic time, "MapNotify" | "UnmapNotify", window id,
    snapshot), where snapshot is what `snapshot()` returned as the event came
    in (the session passes the trace's frame count)."""

    def __init__(self, env, snapshot=lambda: None):
        self.events = []
        self._snapshot = snapshot
        self._lock = threading.Lock()
        self._probes = set()  # windows of the readiness probes, left out of events
        self._seen = set()
        self._process = spawn(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        self._wait_ready(env)

    def _wait_ready(self, env, timeout=30):
        """Returns once xev gets the root's events: a map that comes earlier would
        be missed. A probe window of a second xev is mapped until the watcher sees
        it (a probe mapped too early is replaced by the next)."""
        deadline = time.monotonic() + timeout
        while True:
            probe = spawn(["stdbuf", "-oL", "xev", "-geometry", "1x1+0+0", "-event", "structure"],
                          env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            try:
                head = re.search(r"Outer window is (0x[0-9a-f]+)", probe.stdout.readline())
                if head is None:
                    raise RuntimeError("xev did not open its window")
                window = int(head.group(1), 16)
                with self._lock:
                    # Its map may have come in before its id was known.
                    self._probes.add(window)
                    if any(e[2] == window for e in self.events):
                        self._seen.add(window)
                        self.events = [e for e in self.events if e[2] != window]
                with contextlib.suppress(AssertionError):
                    wait_for(lambda: window in self._seen or self._process.poll() is not None,
                             min(1.0, max(deadline - time.monotonic(), 0.01)), "the probe")
            finally:
                end_process(probe)
                probe.stdout.close()
            if self._process.poll() is not None:
                raise RuntimeError("xev -root ended")
            if window in self._seen:
                return
            if time.monotonic() >= deadline:
                raise AssertionError("timed out after %.1f s waiting for xev to watch the root"
                                     % timeout)

    def _read(self):
        kind = None
        for line in self._process.stdout:
            stamp = time.monotonic()
            head = re.match(r"(MapNotify|UnmapNotify) event", line)
            if head:
                kind = head.group(1)
                continue
            body = re.search(r"\bwindow (0x[0-9a-f]+)", line)
            if kind and body:
                window = int(body.group(1), 16)
                snapshot = self._snapshot()
                with self._lock:
                    if window in self._probes:
                        self._seen.add(window)
                    else:
                        self.events.append((stamp, kind, window, snapshot))
                kind = None

    def maps(self, window=None, kind="MapNotify"):
        with self._lock:
            return [e for e in self.events if e[1] == kind and window in (None, e[2])]

    def close(self):
        end_process(self._process)
        self._thread.join(2)
        self._process.stdout.close()


# ----------------------------------------------------------------- session ---

class Session:
    """Xvfb, keytune-vkbd and Keytune in a private temporary world.

    tray:       run the stand-in tray host before Keytune starts.
    vkbd:       start the virtual keyboard (a keyboard plugged in).
    keytune:    start Keytune; `args` are its command-line arguments.
    vkbd_args:  extra arguments for keytune-vkbd (--firmware, --capacity, ...).
    watch_maps: record window maps and unmaps (see MapWatcher).
    accessibility: make Qt publish its accessibility tree (off for measurements
                of a plain start).
    Use as a context manager, or call start() and close(); close() ends every
    process the session started, whatever state the test left.
    """

    def __init__(self, tray=False, vkbd=True, keytune=True, args=(), vkbd_args=(),
                 watch_maps=False, screen="1280x800x24", keep=None, accessibility=True):
        self.accessibility = accessibility
        self.want_tray, self.want_vkbd, self.want_keytune = tray, vkbd, keytune
        self.args, self.vkbd_args, self.watch_maps, self.screen = list(args), list(vkbd_args), \
            watch_maps, screen
        self.keep = os.environ.get("KEYTUNE_E2E_KEEP") == "1" if keep is None else keep
        self.dir = None
        self.env = None
        self.display = None
        self.xvfb = self.vkbd = self.keytune = self.tray_host = None
        self.maps = None
        self._others = []  # further processes started through this session

    # -- life ---------------------------------------------------------------

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def start(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def _start(self):
        self.dir = Path(tempfile.mkdtemp(prefix="keytune-e2e-"))
        for sub in ("config", "data", "home"):
            (self.dir / sub).mkdir()
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "KEYTUNE_TRACE"):
            env.pop(name, None)
        env.update({
            "XDG_RUNTIME_DIR": str(self.dir),
            "XDG_CONFIG_HOME": str(self.dir / "config"),
            "XDG_DATA_HOME": str(self.dir / "data"),
            "HOME": str(self.dir / "home"),
            "KEYTUNE_HIDRAW": "0",
            "KEYTUNE_VKBD_SOCKET": str(self.socket_path),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "en_US.UTF-8",
        })
        if self.accessibility:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        else:
            env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.env = env
        self._start_xvfb()
        if self.watch_maps:
            self.maps = MapWatcher(self.env, lambda: len(self.trace()))
        if self.want_tray:
            self.start_tray()
        if self.want_vkbd:
            self.start_vkbd()
        if self.want_keytune:
            self.start_keytune(*self.args)

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                              log=self.dir / "xvfb.log")
            os.close(write_end)
            write_end = None
            number = b""
            while not number.endswith(b"\n"):
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it gave a display number: " +
                                       (self.dir / "xvfb.log").read_text())
                number += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def close(self):
        """Ends Keytune, every further start, the virtual keyboard, the tray and Xvfb."""
        for process in [self.keytune] + self._others:
            end_process(process)
        self._others.clear()
        end_process(self.vkbd)
        self.stop_tray()
        if self.maps:
            self.maps.close()
        end_process(self.xvfb)
        if self.dir and not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    # -- paths ---------------------------------------------------------------

    socket_path = property(lambda self: self.dir / "keytune-vkbd.sock")
    trace_path = property(lambda self: self.dir / "vkbd.trace")
    state_path = property(lambda self: self.dir / "vkbd.state")
    lock_path = property(lambda self: self.dir / INSTANCE_LOCK)
    instance_socket_path = property(lambda self: self.dir / INSTANCE_SOCKET)
    config_dir = property(lambda self: self.dir / "config")
    data_dir = property(lambda self: self.dir / "data")

    # -- processes ---------------------------------------------------------

    def start_vkbd(self, *extra):
        """Starts the virtual keyboard (plugging the keyboard in); returns when it listens."""
        if self.vkbd and self.vkbd.poll() is None:
            raise RuntimeError("keytune-vkbd is running already")
        self.vkbd = spawn([VKBD, "--socket", self.socket_path, "--trace", self.trace_path,
                           "--state", self.state_path] + self.vkbd_args + list(extra),
                          env=self.env, log=self.dir / "vkbd.log")
        wait_for(lambda: self.socket_path.exists() or self.vkbd.poll() is not None, 10,
                 "keytune-vkbd to listen")
        if self.vkbd.poll() is not None:
            raise RuntimeError("keytune-vkbd ended: " + (self.dir / "vkbd.log").read_text())
        return self.vkbd

    def stop_vkbd(self):
        """Ends the virtual keyboard (pulling the keyboard out)."""
        end_process(self.vkbd)

    def start_keytune(self, *args):
        """Starts the Keytune under test (the first instance)."""
        self.keytune = spawn([KEYTUNE] + list(args), env=self.env, log=self.dir / "keytune.log")
        return self.keytune

    def run_keytune(self, *args, timeout=20):
        """Runs a further Keytune to its end (a second start, /Kill); returns CompletedProcess."""
        process = spawn([KEYTUNE] + list(args), env=self.env, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, text=True)
        self._others.append(process)
        out, err = process.communicate(timeout=timeout)
        self._others.remove(process)
        return subprocess.CompletedProcess(process.args, process.returncode, out, err)

    def start_tray(self):
        """Starts the stand-in tray host; returns once it owns its bus name."""
        self.tray_host = spawn([SYSTEM_PYTHON, HERE / "tray_host.py"], env=self.env,
                               stdout=subprocess.PIPE, log=self.dir / "tray.log", text=True)
        if self.tray_host.stdout.readline().strip() != "ready":
            raise RuntimeError("the tray host did not start: " +
                               (self.dir / "tray.log").read_text())

    def stop_tray(self):
        end_process(self.tray_host)
        if self.tray_host and self.tray_host.stdout:
            self.tray_host.stdout.close()

    def ctl(self, *words, check=True):
        """`keytune-vkbd ctl WORDS` against this session's keyboard; returns its output."""
        result = subprocess.run([str(VKBD), "ctl", "--socket", str(self.socket_path)] +
                                [str(w) for w in words], env=self.env, capture_output=True,
                                text=True, timeout=20)
        if check and (result.returncode != 0 or not result.stdout.startswith("ok")):
            raise AssertionError("ctl %s failed: %s%s" % (" ".join(map(str, words)),
                                                         result.stdout, result.stderr))
        return result.stdout

    def dump(self):
        """The virtual keyboard's memories as `ctl dump` prints them."""
        return self.ctl("dump")

    def status_bytes(self):
        """The last status write the keyboard received, e.g. (0x05, 0x02)."""
        match = re.search(r"^status: ([0-9a-f]{2}) ([0-9a-f]{2})", self.dump(), re.M)
        return int(match.group(1), 16), int(match.group(2), 16)

    def cli(self, *args, check=True, timeout=60):
        """Runs keytune-cli against this session's keyboard; returns CompletedProcess."""
        result = subprocess.run([str(CLI)] + [str(a) for a in args], env=self.env,
                                capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError("keytune-cli %s failed (%d): %s%s" % (
                " ".join(map(str, args)), result.returncode, result.stdout, result.stderr))
        return result

    # -- trace --------------------------------------------------------------

    def trace(self):
        """Every frame traced since the virtual keyboard last started."""
        try:
            return parse_trace(self.trace_path.read_text())
        except FileNotFoundError:
            return []

    def requests(self, command=None, since=0):
        """The traced requests (optionally of one command) from frame index `since` on."""
        return [f for f in self.trace()[since:]
                if f.request and (command is None or f.command == command)]

    def clear_trace(self):
        """Empties the trace (keytune-vkbd appends, so nothing is lost after this)."""
        self.trace_path.write_text("")

    def wait_trace_quiet(self, quiet=0.3, timeout=15):
        """Waits until no frame has been traced for `quiet` seconds; returns the frames."""
        last = [len(self.trace()), time.monotonic()]

        def settled():
            count = len(self.trace())
            now = time.monotonic()
            if count != last[0]:
                last[0], last[1] = count, now
                return False
            # An exchange in flight has a request and no answer yet.
            frames = self.trace()
            return now - last[1] >= quiet and not (frames and frames[-1].request)
        wait_for(settled, timeout, "the keyboard link to go quiet")
        return self.trace()

    # -- windows -------------------------------------------------------------

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                                capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                            result.stderr))
        return result.stdout

    def windows(self, pid=None):
        """Ids of the mapped windows of Keytune (or of process `pid`)."""
        pid = pid or self.keytune.pid
        out = self.xdotool("search", "--onlyvisible", "--pid", pid, check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            name, _, value = line.partition("=")
            values[name] = int(value) if value.lstrip("-").isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def main_window(self):
        """The id of Keytune's main window while it is mapped, else None."""
        for window in self.windows():
            with contextlib.suppress(AssertionError):
                if self.geometry(window)[2] >= 1000:
                    return window
        return None

    def wait_for_window(self, timeout=20):
        return wait_for(self.main_window, timeout, "Keytune's main window to be mapped")

    def settle_arrival(self, timeout=20):
        """Waits for the window and for the end of the arrival's reads (its last
        step reads the lighting)."""
        self.wait_for_window()
        wait_for(lambda: self.requests(CMD_READ_PARAMS), timeout, "the arrival's lighting read")
        self.wait_trace_quiet()

    def wait_hidden(self, timeout=10):
        wait_for(lambda: self.main_window() is None, timeout, "Keytune's main window to hide")

    def _point(self, key, ini, window):
        window = window or self.wait_for_window()
        return window, rect_centre(skin_rect(key, ini))

    def pointer(self):
        """(x, y) of the pointer on the screen."""
        values = dict(line.partition("=")[::2] for line in
                      self.xdotool("getmouselocation", "--shell").splitlines())
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y, window=None, timeout=10):
        """Moves the pointer to (x, y) on the screen, or relative to `window`.

        Returns once the X server has the pointer there, so a click or a key
        sent next comes after the move. (`xdotool mousemove --sync` waits for
        the pointer to leave where it was and, relative to a window, can sit
        out its seconds-long time-out when it is already there.)"""
        if window is not None:
            left, top, _, _ = self.geometry(window)
            x, y = left + x, top + y
        self.xdotool("mousemove", x, y)
        wait_for(lambda: self.pointer() == (x, y), timeout, "the pointer at %d,%d" % (x, y),
                 interval=0.01)

    def hover(self, key, ini="Main.ini", window=None):
        """Moves the pointer to the centre of skin rectangle `key`."""
        window, (x, y) = self._point(key, ini, window)
        self.move_pointer(x, y, window)

    def click(self, key, ini="Main.ini", window=None, button=1):
        """Clicks the centre of skin rectangle `key` of a window (Keytune's main window)."""
        self.hover(key, ini, window)
        self.xdotool("click", button)

    def mouse_down(self, key, ini="Main.ini", window=None, button=1):
        self.hover(key, ini, window)
        self.xdotool("mousedown", button)

    def mouse_up(self, button=1):
        self.xdotool("mouseup", button)

    def key(self, *names, window=None):
        """Presses and releases keys (xdotool names such as "F1", "ctrl+s") in Keytune's window."""
        window = window or self.wait_for_window()
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", *names)

    def screenshot(self, path, window=None):
        """Saves the screen (or one window) as a PNG file; returns the path."""
        target = "root" if window is None else str(window)
        subprocess.run(["import", "-window", target, str(path)], env=self.env, check=True,
                       capture_output=True, timeout=30)
        return Path(path)

    def pixels(self, rect, window=None):
        """Raw RGB bytes of a rectangle of a window (for comparing looks)."""
        window = window or self.wait_for_window()
        x, y, w, h = rect
        result = subprocess.run(["import", "-window", str(window), "-crop",
                                 "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"],
                                env=self.env, capture_output=True, check=True, timeout=30)
        return result.stdout

    # -- accessibility --------------------------------------------------------

    def application(self, timeout=20):
        """Keytune's AT-SPI application object."""
        import pyatspi
        pid = self.keytune.pid

        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                with contextlib.suppress(Exception):
                    if app is not None and app.get_process_id() == pid:
                        return app
            return None
        return wait_for(find, timeout, "Keytune on the accessibility bus")

    def accessible(self, role=None, name=None, timeout=10):
        """The first control with AT-SPI role name `role` (e.g. "check box") and name `name`.

        Waits until one is there; returns an Accessible (see below)."""
        import pyatspi

        def match(node):
            return ((role is None or node.getRoleName() == role) and
                    (name is None or node.name == name))

        def find():
            app = self.application()
            app.clear_cache()
            node = pyatspi.findDescendant(app, match, True)
            return Accessible(node) if node is not None else None
        return wait_for(find, timeout, "an accessible %s named %r" % (role, name))

    def accessibles(self, role=None):
        """Every control with role name `role`, in tree order."""
        import pyatspi
        app = self.application()
        app.clear_cache()
        return [Accessible(n) for n in pyatspi.findAllDescendants(
            app, lambda n: role is None or n.getRoleName() == role)]

    # -- tray -------------------------------------------------------------------

    def tray_items(self):
        """The "service/path" of every item registered with the stand-in tray."""
        import dbus
        bus = dbus.SessionBus()
        watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        return [str(i) for i in watcher.Get("org.kde.StatusNotifierWatcher",
                                            "RegisteredStatusNotifierItems",
                                            dbus_interface="org.freedesktop.DBus.Properties")]

    def tray_properties(self):
        """The properties of Keytune's tray item (ToolTip, IconPixmap, Status, ...), or None."""
        import dbus
        items = self.tray_items()
        if not items:
            return None
        service, path = items[-1].split("/", 1)
        bus = dbus.SessionBus()
        try:
            item = bus.get_object(service, "/" + path)
            return item.GetAll("org.kde.StatusNotifierItem",
                               dbus_interface="org.freedesktop.DBus.Properties")
        except dbus.exceptions.DBusException:
            return None

    def tray_picture(self):
        """Which tray picture (128, 141 or 142) the tray shows now, or None without an icon."""
        props = self.tray_properties()
        if not props or not props.get("IconPixmap"):
            return None
        return closest_tray_picture(props["IconPixmap"])

    def tray_menu(self):
        """The labels of the tray item's menu (com.canonical.dbusmenu), in order."""
        import dbus
        props = self.tray_properties()
        if not props or not props.get("Menu"):
            return []
        service = self.tray_items()[-1].split("/", 1)[0]
        menu = dbus.SessionBus().get_object(service, str(props["Menu"]))
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                   dbus_interface="com.canonical.dbusmenu")
        labels = []
        for child in layout[2]:
            entry = child[1]
            if entry.get("type") != "separator" and entry.get("visible", True):
                labels.append(str(entry.get("label", "")).replace("_", ""))
        return labels

    def tray_tooltip(self):
        props = self.tray_properties() or {}
        tip = props.get("ToolTip")
        # (icon name, icon pixmaps, title, description)
        return (str(tip[2]), str(tip[3])) if tip else None

    # -- instance files ----------------------------------------------------------

    def instance_files(self):
        """The single-instance files that exist now."""
        return [p.name for p in (self.lock_path, self.instance_socket_path) if p.exists()]


class Accessible:
    """A control as AT-SPI shows it; states are read fresh each time."""

    def __init__(self, node):
        self.node = node

    name = property(lambda self: self.node.name)
    role = property(lambda self: self.node.getRoleName())
    description = property(lambda self: self.node.description)

    def states(self):
        import pyatspi
        self.node.clear_cache()
        return {pyatspi.stateToString(s) for s in self.node.getState().getStates()}

    def position(self):
        """(x, y) of the control's top left corner on the screen."""
        from gi.repository import Atspi
        point = Atspi.Component.get_position(self.node, Atspi.CoordType.SCREEN)
        return point.x, point.y

    checked = property(lambda self: "checked" in self.states())
    showing = property(lambda self: "showing" in self.states())
    enabled = property(lambda self: "enabled" in self.states())

    def __repr__(self):
        return "<%s %r %s>" % (self.role, self.name, sorted(self.states()))


_tray_images = {}


def _tray_image(picture):
    """(width, height, ARGB bytes) of Skins/trayNNN.png, read with ImageMagick."""
    if picture not in _tray_images:
        path = SKINS / ("tray%d.png" % picture)
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True,
                              text=True, check=True).stdout.split()
        rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"],
                              capture_output=True, check=True).stdout
        argb = bytearray(len(rgba))
        argb[0::4], argb[1::4], argb[2::4], argb[3::4] = rgba[3::4], rgba[0::4], rgba[1::4], \
            rgba[2::4]
        _tray_images[picture] = (int(size[0]), int(size[1]), bytes(argb))
    return _tray_images[picture]


def closest_tray_picture(icon_pixmaps):
    """The tray picture whose pixels are nearest to a StatusNotifierItem IconPixmap."""
    best = None
    for picture in TRAY_PICTURES:
        width, height, argb = _tray_image(picture)
        for w, h, data in icon_pixmaps:
            if (int(w), int(h)) != (width, height):
                continue
            data = bytes(data)
            distance = sum(abs(a - b) for a, b in zip(data, argb)) / max(len(argb), 1)
            if best is None or distance < best[0]:
                best = (distance, picture)
    # Scaling and premultiplication leave small differences; another picture is far.
    return best[1] if best and best[0] < 8 else None


class TestCase(unittest.TestCase):
    """A TestCase whose sessions end after each test, passed or failed."""

    def session(self, **options):
        session = Session(**options)
        session.start()
        self.addCleanup(self._end_session, session)
        return session

    def _end_session(self, session):
        # Keep the folder of a failed test for a look (its logs and trace).
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = result is not None and any(
            test is self for test, _ in result.failures + result.errors)
        if failed:
            session.keep = True
            print("\nkept %s for the failed test" % session.dir, file=sys.stderr)
        session.close()
