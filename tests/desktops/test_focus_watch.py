#!/usr/bin/python3
"""What the FocusWatcher reports on each desktop, run headless: two Wayland
(or X11) test windows with known ids focused in turn, and an XWayland window
inside the Wayland desktops, checked against what focus-watch-probe prints.

    KEYTUNE_BUILD_DIR=build python3 tests/desktops/test_focus_watch.py SwayFocusWatch

X11FocusWatch and SwayFocusWatch run in ctest; KWinFocusWatch and
GnomeFocusWatch in scripts/test-desktops. A class whose desktop is not
installed is skipped.
"""

import json
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402

BUILD = sessions.BUILD
PROBE = os.path.join(BUILD, "tests", "autoprofile", "focus-watch-probe")
WINDOW = os.path.join(BUILD, "tests", "autoprofile", "focus-test-window")
KWIN_SCRIPT = os.path.join(BUILD, "Keytune", "kwin", "keytune-focus.js")

GAME = "keytune.test.game"
EDITOR = "keytune.test.editor"
X_GAME = "keytune.test.xgame"


def normalised(name):
    name = name.lower()
    return name[: -len(".desktop")] if name.endswith(".desktop") else name


class Probe:
    """focus-watch-probe inside the desktop, its reports read as they come."""

    def __init__(self, session, *arguments):
        self.process = session.spawn([PROBE, "--kwin-script", KWIN_SCRIPT, *arguments])
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.backlog = []
        early = []
        self.started = self.next(lambda line: early.append(line) or line["event"] == "started", timeout=30)
        # The focus of the moment is reported while the watcher starts.
        self.backlog = early[:-1]

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)

    def next(self, matches, timeout=5.0):
        """The first line that matches; the lines before it are dropped, the
        ones passed over while waiting for "started" are looked at first."""
        end = time.monotonic() + timeout
        seen = []
        while True:
            if self.backlog:
                line = self.backlog.pop(0)
            else:
                try:
                    line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
                except queue.Empty:
                    raise AssertionError(f"no such report within {timeout} s; seen: {seen}") from None
            seen.append(line)
            if os.environ.get("KEYTUNE_SHOW_REPORTS"):
                print(line, file=sys.stderr)
            if matches(line):
                return line

    def focus_of(self, app_id, timeout=5.0):
        """The first report naming app_id (by app id or class)."""
        return self.next(lambda line: line["event"] == "focus" and normalised(app_id) in (
            normalised(line["appId"]), normalised(line["windowClass"])), timeout)


class DesktopFocusWatch:
    """The same checks on every desktop; a subclass names it."""

    kind = None
    watcher = None
    probe_arguments = ()

    @classmethod
    def setUpClass(cls):
        if not sessions.available(cls.kind):
            raise unittest.SkipTest(f"{cls.kind}: {' '.join(sessions.PROGRAMS[cls.kind])} not installed")

    def setUp(self):
        # A desktop of its own for each test: no window of another test.
        self.session = sessions.start(self.kind).__enter__()
        self.addCleanup(self.session.stop)

    def window(self, app_id, title, **env):
        """A test window, once it is shown and (as a new window is) focused:
        a focus asked for before then could be taken back by the desktop.

        On a fresh Xvfb with openbox the first window is now and then never
        mapped (neither a Qt window nor xmessage; the cause is not known): a
        window that has not shown within 5 s is started again, twice at most."""
        log = os.path.join(self.session.runtime, f"window-{app_id}.log")
        for attempt in range(3):
            window = self.session.spawn([WINDOW, app_id, title], env=dict(self.session.env, **env),
                                        stderr=open(log, "wb"))
            lines = queue.Queue()
            threading.Thread(target=lambda: [lines.put(line.strip()) for line in window.stdout],
                             daemon=True).start()
            seen = set()
            try:
                while not {"shown", "active"} <= seen:
                    seen.add(lines.get(timeout=5 if "shown" not in seen else 10).split()[0])
                return window
            except queue.Empty:
                if "shown" in seen:
                    self.fail(f"{app_id} was not focused as a new window within 10 s")
                print(f"{app_id} did not show within 5 s (attempt {attempt + 1}); {sessions.read(log)}",
                      file=sys.stderr)
                window.terminate()
                window.wait()
        self.fail(f"{app_id} did not show")

    def watch(self):
        probe = Probe(self.session, *self.probe_arguments)
        self.addCleanup(probe.stop)
        self.assertTrue(probe.started["ok"], probe.started)
        self.assertEqual(probe.started["watcher"], self.watcher)
        return probe

    def test_reports_each_focused_window_and_xwayland_ones(self):
        self.window(GAME, "Game — level 1")
        self.window(EDITOR, "notes.txt")
        self.session.focus(GAME)
        # The window focused when the watcher starts, before any change.
        probe = self.watch()
        self.assertEqual(probe.next(named)["title"], "Game — level 1")
        for app_id, title in ((EDITOR, "notes.txt"), (GAME, "Game — level 1"), (EDITOR, "notes.txt")):
            self.session.focus(app_id)
            self.assertEqual(probe.focus_of(app_id)["title"], title)
        if self.kind == "x11":
            return
        # An XWayland window: the desktop's watcher sees it, with its pid
        # (sway's protocol has none: XWayland's _NET_WM_PID completes it).
        x_window = self.window(X_GAME, "X game", QT_QPA_PLATFORM="xcb")
        self.session.focus(X_GAME)
        report = probe.next(lambda line: named(line) and line["pid"] == x_window.pid)
        self.assertEqual(normalised(report["windowClass"] or report["appId"]), X_GAME)
        self.assertEqual(report["title"], "X game")
        # Back to a Wayland window: the next application reported is it (not
        # the XWayland window, whose _NET_ACTIVE_WINDOW now reads None).
        self.session.focus(EDITOR)
        self.assertEqual(normalised(probe.next(named)["appId"]), EDITOR)


def named(line):
    """A report of a focused application (not of "nothing focused")."""
    return line["event"] == "focus" and bool(line["appId"] or line["windowClass"])


class X11FocusWatch(DesktopFocusWatch, unittest.TestCase):
    kind = "x11"
    watcher = "X11"


class SwayFocusWatch(DesktopFocusWatch, unittest.TestCase):
    kind = "sway"
    watcher = "Wlroots"


class KWinFocusWatch(DesktopFocusWatch, unittest.TestCase):
    kind = "kwin"
    watcher = "KWin"
    probe_arguments = ("--own-name",)

    def test_replaces_a_stale_script_and_unloads_its_own_at_exit(self):
        # A copy left behind by a Keytune that did not exit.
        self.session.scripting("loadScript", KWIN_SCRIPT, "keytune-focus")
        probe = self.watch()
        self.window(GAME, "Game — level 1")
        self.session.focus(GAME)
        probe.focus_of(GAME)
        self.assertEqual(self.session.scripting("isScriptLoaded", "keytune-focus"), "(true,)")
        probe.stop()
        self.assertEqual(self.session.scripting("isScriptLoaded", "keytune-focus"), "(false,)")


class GnomeFocusWatch(DesktopFocusWatch, unittest.TestCase):
    kind = "gnome"
    watcher = "GnomeShell"
    probe_arguments = ("--own-name",)

    def test_without_the_extension_asks_for_it_and_watches_xwayland(self):
        self.session.set_extension(False)
        sessions.wait_for(lambda: "'state': <1.0>" not in subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
             "--method", "org.gnome.Shell.Extensions.GetExtensionInfo", sessions.SHELL_EXTENSION],
            env=self.session.env, capture_output=True, text=True).stdout, what="the disabled extension")
        probe = Probe(self.session, *self.probe_arguments)
        self.addCleanup(probe.stop)
        self.assertEqual(probe.started, {"event": "started", "ok": True, "watcher": "X11",
                                         "needsShellExtension": True})
        x_window = self.window(X_GAME, "X game", QT_QPA_PLATFORM="xcb")
        self.session.focus(X_GAME)
        self.assertEqual(probe.focus_of(X_GAME)["pid"], x_window.pid)


if __name__ == "__main__":
    unittest.main()
