"""Desktops run headless for tests and benchmarks: X11 (Xvfb + openbox), sway,
KWin (Wayland) and GNOME Shell (Wayland), each with its XWayland, in a private
XDG_RUNTIME_DIR with a private session bus.

    with sessions.start("sway") as session:
        window = session.spawn([...])          # runs inside the desktop
        session.focus("keytune.test.game")     # by Wayland app_id / X11 class

`session.env` is the environment of a program inside the desktop (DISPLAY,
WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_*). `available(kind)` says
whether the desktop's programs are installed (scripts/deps installs openbox,
sway and xwayland; kwin-wayland and gnome-shell come with
scripts/test-desktops).
"""

import glob
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# The build tree: the test programs, the staged program folder, the built
# GNOME Shell extension.
BUILD = os.environ.get("KEYTUNE_BUILD_DIR", os.path.join(SOURCE, "build"))
# sway refuses to run as root: it runs as this ordinary account.
TEST_USER = "keytune-desktop-test"
SHELL_EXTENSION = "keytune-focus@keytune.github.io"
FOCUS_TEST_EXTENSION = "keytune-focus-test@keytune.github.io"

PROGRAMS = {
    "x11": ["Xvfb", "openbox"],
    "sway": ["sway", "swaymsg", "Xwayland"],
    "kwin": ["kwin_wayland", "Xwayland"],
    "gnome": ["gnome-shell", "dbus-daemon", "gsettings", "Xwayland"],
}


def available(kind):
    return all(shutil.which(program) for program in PROGRAMS[kind])


def wait_for(condition, timeout=10.0, what="the desktop"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise TimeoutError(f"{what} did not come within {timeout} s")


def read(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return ""


class Session:
    """The part every desktop shares: the runtime folder, the session bus,
    the processes to end, and the programs run inside."""

    kind = None

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix=f"keytune-{self.kind}-")
        os.chmod(self.runtime, 0o700)
        self.processes = []
        # The account the programs inside the desktop run as (None: this one).
        self.user = None
        self.env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("WAYLAND_", "DISPLAY", "DBUS_", "XDG_", "SWAYSOCK", "QT_QPA"))
        }
        self.env.update(
            XDG_RUNTIME_DIR=self.runtime,
            XDG_CONFIG_HOME=os.path.join(self.runtime, "config"),
            XDG_DATA_HOME=os.path.join(self.runtime, "data"),
            XDG_CACHE_HOME=os.path.join(self.runtime, "cache"),
            HOME=self.runtime,
        )

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def log(self, name):
        return open(os.path.join(self.runtime, name + ".log"), "ab")

    def _popen(self, args, **kwargs):
        """Popen; the files handed to the child are closed here once it has them."""
        handed = [f for f in (kwargs.get("stdout"), kwargs.get("stderr")) if hasattr(f, "close")]
        try:
            process = subprocess.Popen(args, **kwargs)
        finally:
            for f in handed:
                f.close()
        self.processes.append(process)
        return process

    def launch(self, args, name, env=None, **kwargs):
        """A process of the desktop itself, ended with the session."""
        if "stdout" not in kwargs:
            kwargs["stdout"] = self.log(name)
        return self._popen(args, env=env or self.env, stderr=self.log(name), start_new_session=True,
                           **kwargs)

    def spawn(self, args, **kwargs):
        """A program inside the desktop (a test window, the watcher); the
        caller ends it, or the session does."""
        kwargs.setdefault("stdout", subprocess.PIPE)
        if "stderr" not in kwargs:
            kwargs["stderr"] = self.log(os.path.basename(args[0]))
        if self.user:
            # Switched in the child, before exec: the pid is the program's own.
            kwargs.update(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[])
        return self._popen(args, env=kwargs.pop("env", self.env), text=True, **kwargs)

    def has_bus_name(self, name):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name],
                             env=self.env, capture_output=True, text=True)
        return out.stdout.strip() == "(true,)"

    def start_session_bus(self):
        address_file = os.path.join(self.runtime, "bus-address")
        self.launch(["dbus-daemon", "--session", "--nofork", "--print-address=1"], "dbus",
                    stdout=open(address_file, "w"))
        address = wait_for(lambda: read(address_file), what="the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM) if self.owns_group(process) else process.terminate()
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()
        self.processes.clear()
        shutil.rmtree(self.runtime, ignore_errors=True)

    @staticmethod
    def owns_group(process):
        try:
            return os.getpgid(process.pid) == process.pid
        except ProcessLookupError:
            return False

    def focus(self, app_id):
        raise NotImplementedError

    def joining_env(self):
        """What a program with a runtime folder of its own (Keytune in an
        end-to-end test) needs to be inside this desktop: its displays (the
        Wayland socket by its full path), its X authority and its bus."""
        env = {name: self.env[name] for name in ("DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                                 "XDG_SESSION_TYPE") if name in self.env}
        if "WAYLAND_DISPLAY" in self.env:
            env["WAYLAND_DISPLAY"] = os.path.join(self.runtime, self.env["WAYLAND_DISPLAY"])
        return env


class X11Session(Session):
    """Xvfb with openbox, an EWMH window manager that keeps _NET_ACTIVE_WINDOW."""

    kind = "x11"

    def start(self):
        display_file = os.path.join(self.runtime, "display")
        self.launch(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset"],
                    "xvfb", stdout=open(display_file, "w"))
        self.env["DISPLAY"] = ":" + wait_for(lambda: read(display_file), what="Xvfb")
        self.start_session_bus()
        self.env["XDG_SESSION_TYPE"] = "x11"
        self.launch(["openbox", "--sm-disable"], "openbox")
        wait_for(lambda: self._root_property("_NET_SUPPORTING_WM_CHECK"), what="openbox")
        self.env["QT_QPA_PLATFORM"] = "xcb"

    def _root_property(self, name):
        out = subprocess.run(["xprop", "-root", name], env=self.env, capture_output=True, text=True)
        return "window id" in out.stdout

    def window_of(self, app_id):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", f"^{app_id}$"], env=self.env,
                             capture_output=True, text=True)
        ids = out.stdout.split()
        return ids[-1] if ids else None

    def focus(self, app_id):
        windows = self.__dict__.setdefault("windows", {})
        if app_id not in windows:
            windows[app_id] = wait_for(lambda: self.window_of(app_id), what=f"the window of {app_id}")
        window = windows[app_id]
        # A _NET_ACTIVE_WINDOW client message, as a pager sends it
        # (windowactivate --sync waits for windows that never take focus).
        subprocess.run(["xdotool", "windowactivate", window], env=self.env, check=True,
                       capture_output=True)


class SwaySession(Session):
    """sway with its headless backend and XWayland, run as an ordinary account."""

    kind = "sway"

    def start(self):
        # XWayland lets only sway's own account in: the programs inside the
        # desktop run as that account too.
        self.user = user = self._account()
        config = os.path.join(self.runtime, "sway.config")
        with open(config, "w") as f:
            f.write("xwayland enable\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        command = ["sway", "-c", config]
        if user:
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
            os.chown(config, user.pw_uid, user.pw_gid)
            command = ["runuser", "-u", user.pw_name, "--"] + ["env"] + [
                f"{k}={v}" for k, v in env.items()] + command
        self.launch(command, "sway", env=env)
        sockets = lambda: [s for s in glob.glob(os.path.join(self.runtime, "wayland-*"))
                           if not s.endswith(".lock")]
        self.env["WAYLAND_DISPLAY"] = os.path.basename(wait_for(sockets, what="sway")[0])
        self.env["SWAYSOCK"] = wait_for(lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")),
                                        what="sway's IPC socket")[0]
        self.env["XDG_SESSION_TYPE"] = "wayland"
        display_file = os.path.join(self.runtime, "xdisplay")
        self.swaymsg(f"exec 'echo $DISPLAY > {display_file}'")
        self.env["DISPLAY"] = wait_for(lambda: read(display_file), what="XWayland's display")
        self.start_session_bus()

    @staticmethod
    def _account():
        if os.getuid() != 0:
            return None
        try:
            return pwd.getpwnam(TEST_USER)
        except KeyError:
            # Two tests may add it at once: the one that comes second fails,
            # and finds the account all the same.
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                            TEST_USER], capture_output=True)
            return pwd.getpwnam(TEST_USER)

    def swaymsg(self, command):
        return subprocess.run(["swaymsg", "-s", self.env["SWAYSOCK"], command], env=self.env,
                              capture_output=True, text=True, check=True)

    def focus(self, app_id):
        # A Wayland window by app_id, an XWayland one by its class.
        wait_for(lambda: subprocess.run(
            ["swaymsg", "-s", self.env["SWAYSOCK"], f'[app_id="^{app_id}$"] focus'], env=self.env,
            capture_output=True).returncode == 0 or subprocess.run(
            ["swaymsg", "-s", self.env["SWAYSOCK"], f'[instance="^{app_id}$"] focus'], env=self.env,
            capture_output=True).returncode == 0, what=f"sway's window {app_id}")


class KWinSession(Session):
    """KWin's Wayland session on its virtual backend, with XWayland."""

    kind = "kwin"

    def start(self):
        self.start_session_bus()
        # The installed binary carries a file capability that a container may
        # refuse to execute: a plain copy runs.
        kwin = os.path.join(self.runtime, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        display_file = os.path.join(self.runtime, "xdisplay")
        self.launch([kwin, "--virtual", "--xwayland", "--socket", "wayland-keytune", "--width", "1280",
                     "--height", "720", "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                     f"sh -c 'echo $DISPLAY > {display_file}'"], "kwin")
        self.env["WAYLAND_DISPLAY"] = "wayland-keytune"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["DISPLAY"] = wait_for(lambda: read(display_file), timeout=30, what="KWin's XWayland")
        wait_for(lambda: self.has_bus_name("org.kde.KWin"), timeout=30, what="KWin on the session bus")
        self.scripts = 0

    def run_script(self, code):
        """Runs a one-shot KWin script."""
        self.scripts += 1
        name = f"keytune-test-{self.scripts}"
        path = os.path.join(self.runtime, name + ".js")
        with open(path, "w") as f:
            f.write(code)
        self.scripting("loadScript", path, name)
        self.scripting("start")
        self.scripting("unloadScript", name)

    def scripting(self, method, *arguments):
        """A call to KWin's org.kde.kwin.Scripting; its answer as gdbus prints it."""
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                               "/Scripting", "--method", f"org.kde.kwin.Scripting.{method}", *arguments],
                              env=self.env, check=True, capture_output=True, text=True).stdout.strip()

    def focus(self, app_id):
        self.run_script(f"""
var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; ++i) {{
    var w = windows[i];
    if (w.desktopFileName == "{app_id}" || w.resourceName == "{app_id}") {{
        if (workspace.windowList) workspace.activeWindow = w; else workspace.activeClient = w;
    }}
}}
""")


class GnomeSession(Session):
    """GNOME Shell's headless Wayland session with Keytune's extension enabled
    and a test extension that focuses a window on request."""

    kind = "gnome"

    def start(self):
        # The Shell dies without logind's system bus: a private one will do.
        system_config = os.path.join(self.runtime, "system-bus.conf")
        with open(system_config, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={self.runtime}/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
""")
        self.launch(["dbus-daemon", f"--config-file={system_config}", "--nofork"], "system-bus")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={self.runtime}/system_bus_socket"
        wait_for(lambda: os.path.exists(f"{self.runtime}/system_bus_socket"), what="the system bus")
        self.start_session_bus()
        extensions = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions")
        os.makedirs(extensions)
        shutil.copytree(os.path.join(BUILD, "gnome-shell", SHELL_EXTENSION),
                        os.path.join(extensions, SHELL_EXTENSION))
        shutil.copytree(os.path.join(HERE, FOCUS_TEST_EXTENSION),
                        os.path.join(extensions, FOCUS_TEST_EXTENSION))
        # Enabled before the Shell starts: it reads the list at start.
        for key, value in (("enabled-extensions", f"['{SHELL_EXTENSION}', '{FOCUS_TEST_EXTENSION}']"),
                           ("disable-extension-version-validation", "true")):
            subprocess.run(["gsettings", "set", "org.gnome.shell", key, value], env=self.env,
                           check=True, capture_output=True)
        self.launch(["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1280x720",
                     "--wayland-display", "wayland-keytune"], "gnome-shell")
        self.env["WAYLAND_DISPLAY"] = "wayland-keytune"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        wait_for(lambda: self.call_test("Getenv", "DISPLAY"), timeout=30, what="GNOME Shell")
        wait_for(lambda: self.call_test("HideOverview") == "(false,)", what="the overview to hide")
        # XWayland wants the authority file the Shell made for it.
        for name in ("DISPLAY", "XAUTHORITY"):
            self.env[name] = self.call_test("Getenv", name).strip("(',)")

    def call_test(self, method, *arguments):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "io.github.keytune.FocusTest",
                              "--object-path", "/io/github/keytune/FocusTest", "--method",
                              f"io.github.keytune.FocusTest.{method}", *arguments],
                             env=self.env, capture_output=True, text=True)
        return out.stdout.strip() if out.returncode == 0 else ""

    def focus(self, app_id):
        # Until the Shell says it has the focus: a window that has just
        # appeared may take the focus after an earlier activation.
        wait_for(lambda: self.call_test("Activate", app_id) == "(true,)" and
                 self.call_test("Focused") == f"('{app_id}',)", what=f"GNOME's window {app_id} focused")

    def set_extension(self, enabled):
        """Enables or disables Keytune's extension in the running Shell."""
        method = "EnableExtension" if enabled else "DisableExtension"
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                        "/org/gnome/Shell", "--method", f"org.gnome.Shell.Extensions.{method}",
                        SHELL_EXTENSION], env=self.env, check=True, capture_output=True)


KINDS = {"x11": X11Session, "sway": SwaySession, "kwin": KWinSession, "gnome": GnomeSession}


def start(kind):
    return KINDS[kind]()
