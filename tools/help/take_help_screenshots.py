#!/usr/bin/python3
"""Takes the pictures of the help manual (data/Help/images/*.png) from the real program.

    /usr/bin/python3 tools/help/take_help_screenshots.py [--out DIR] [--only NAME ...]

Build first (the staged program folder build/Keytune, or KEYTUNE_STAGE_DIR). The
script starts keytune-vkbd and keytune under Xvfb through the end-to-end support
module (tests/e2e/keytune_e2e.py), drives the program into each state the manual
shows by clicking at the skin's rectangles and typing with xdotool, and saves
each window cropped to itself. Every step waits for what the program does (a
window mapped, an AT-SPI state, the keyboard link gone quiet) with a deadline,
so a slow machine only makes it slower; a step that never happens stops the
script with the name of what it waited for.

The pictures are reduced to at most 256 colours (ImageMagick), which keeps the
whole set small. Re-run the script after the windows change and commit the
changed PNGs with the manual. It needs what the end-to-end tests need (Xvfb,
xdotool, ImageMagick, dbus-run-session, the AT-SPI bus and pyatspi:
`scripts/deps install`). KEYTUNE_E2E_KEEP=1 keeps the sessions' folders (logs,
trace) for a look when a step fails.
"""
import argparse
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import keytune_e2e as e2e  # noqa: E402
from keytune_e2e import wait_for  # noqa: E402

OUT = ROOT / "data" / "Help" / "images"
CONVERT = "/usr/bin/convert" if os.access("/usr/bin/convert", os.X_OK) else "convert"


# Parts of the main window, worked out from the skin layout and the window's
# size (width, height), so they follow changes of the layout.

def panel_area(size):
    """The lighting panel's part of the main window: from below the button row to the bottom."""
    top = sum(e2e.skin_rect("FLIP_1")[1::2]) + 8
    return (0, top, size[0], size[1] - top)


def keyboard_area(size):
    """The keyboard picture with the row of Apply, Cancel and OK below it."""
    top = sum(e2e.skin_rect("FUNC_PROFILE1")[1::2]) + 3
    bottom = sum(e2e.skin_rect("FLIP_1")[1::2]) + 8
    return (0, top, size[0], bottom - top)


def panel_first_box(size):
    """The panel's first box: the lighting switch, the effect list and the report rate."""
    x, _, w, _ = e2e.skin_rect("CONTROL_XGcombox")
    left = x - 30
    area = panel_area(size)
    return (left, area[1], x + w + 20 - left, area[3])


DIALOG_WIDTH = 640      # the key assignment window
MANAGER_WIDTH = 560     # the profile manager


class Shooter:
    """One session of the program plus the helpers the pictures need."""

    def __init__(self, out, only, **options):
        self.out = out
        self.only = only
        self.taken = []
        self.home = None
        self.keytune_args = list(options.pop("args", ()))
        self.s = e2e.Session(keytune=False, **options)

    def __enter__(self):
        self.s.start()
        try:
            self.use_home_like_folders()
            self.s.start_keytune(*self.keytune_args)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.s.close()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)

    def use_home_like_folders(self):
        """Points HOME and the XDG folders at /home/alex when that can be made, so the
        pictures show the folders a user sees (~/.local/share/...) rather than a
        temporary path. Without write access to /home the session's folders stay."""
        home = Path("/home/alex")
        if home.exists() or not os.access("/home", os.W_OK):
            return
        try:
            home.mkdir()
        except OSError:
            return
        self.home = home
        env = self.s.env
        env["HOME"] = str(home)
        env["XDG_CONFIG_HOME"] = str(home / ".config")
        env["XDG_DATA_HOME"] = str(home / ".local" / "share")
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            Path(env[name]).mkdir(parents=True, exist_ok=True)

    # -- pictures ----------------------------------------------------------------

    def wanted(self, name):
        return not self.only or name in self.only

    def save(self, name, window, crop=None, settle=0.4):
        """Saves `window` (cropped to `crop` inside it) as images/<name>.png."""
        if not self.wanted(name):
            return
        time.sleep(settle)  # let the last repaint and the preview's next tick land
        with tempfile.TemporaryDirectory() as scratch:
            raw = Path(scratch) / "raw.png"
            self.s.screenshot(raw, window)
            self.write_png(raw, self.out / (name + ".png"), crop)
        self.taken.append(name)
        print("took %s.png" % name, flush=True)

    def save_area(self, name, rect, settle=0.4):
        """Saves a rectangle of the screen (menus that open as several windows)."""
        if not self.wanted(name):
            return
        time.sleep(settle)
        with tempfile.TemporaryDirectory() as scratch:
            raw = Path(scratch) / "raw.png"
            self.s.screenshot(raw)
            self.write_png(raw, self.out / (name + ".png"), rect)
        self.taken.append(name)
        print("took %s.png" % name, flush=True)

    @staticmethod
    def write_png(source, target, crop=None):
        args = [CONVERT, str(source)]
        if crop:
            args += ["-crop", "%dx%d+%d+%d" % (crop[2], crop[3], crop[0], crop[1]), "+repage"]
        # 256 colours without dithering: the windows are flat surfaces, so this
        # keeps them sharp at a fraction of the size.
        args += ["-strip", "+dither", "-colors", "256", "-define", "png:compression-level=9",
                 "PNG8:" + str(target)]
        subprocess.run(args, check=True, capture_output=True, timeout=60)

    # -- windows -----------------------------------------------------------------

    def main(self):
        return self.s.wait_for_window()

    def new_window(self, before, width=None, what="a new window", timeout=15):
        """Waits for a mapped Keytune window that was not in `before` (of `width`)."""
        def find():
            for window in self.s.windows():
                if window in before:
                    continue
                if width is None:
                    return window
                with contextlib.suppress(AssertionError):
                    if self.s.geometry(window)[2] == width:
                        return window
            return None
        return wait_for(find, timeout, what)

    def size(self, window):
        return self.s.geometry(window)[2:]

    def gone(self, window, what, timeout=15):
        wait_for(lambda: window not in self.s.windows(), timeout, what)

    def park(self):
        """Moves the pointer off Keytune's windows (no hover looks in the pictures)."""
        width, height = (int(v) for v in self.s.screen.split("x")[:2])
        self.s.move_pointer(width - 1, height - 1)

    def click_accessible(self, role, name):
        """Clicks the centre of a control found through AT-SPI (screen coordinates)."""
        import pyatspi
        node = self.s.accessible(role, name).node
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.s.move_pointer(box.x + box.width // 2, box.y + box.height // 2)
        self.s.xdotool("click", 1)

    def type_keys(self, window, *keys, delay_ms=90):
        self.s.xdotool("windowfocus", "--sync", window)
        for key in keys:
            self.s.xdotool("key", "--delay", delay_ms, key)

    def quiet(self):
        """Waits until the keyboard link has nothing in flight."""
        self.s.wait_trace_quiet(quiet=0.4, timeout=30)

    def apply_enabled(self):
        return self.s.accessible("push button", text("MAIN_APPLY_PROMPT")).enabled

    def choose_mode(self, code):
        """Picks a lighting effect by its mode code from the effect list (the keyboard
        offers every effect, so the list holds them in the order of their codes)."""
        effects = lighting_effects()
        name, index = effects[code], list(effects).index(code)
        window = self.main()
        combo = self.s.accessible("combo box")
        if combo.name == name:
            return window
        before = set(self.s.windows())
        self.s.click("CONTROL_XGcombox")
        popup = self.new_window(before, what="the lighting effect list to open")
        self.s.xdotool("windowfocus", "--sync", popup)
        self.s.xdotool("key", "Home")
        if index:
            self.s.xdotool("key", *(["Down"] * index))
        self.s.xdotool("key", "Return")
        self.gone(popup, "the lighting effect list to close")
        wait_for(lambda: self.s.accessible("combo box").name == name, 15,
                 "the lighting effect %r" % name)
        self.quiet()
        return window


def language_file():
    """The staged English texts as {(SECTION, KEY): text}: the script finds the controls by
    the names the program gives them, so a renamed button does not break it."""
    texts, section = {}, None
    for raw in (e2e.STAGE / "Lang0409.ini").read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line.startswith("["):
            section = line.strip("[]").upper()
        elif "=" in line and not line.startswith(";"):
            key, value = (part.strip() for part in line.split("=", 1))
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            texts.setdefault((section, key.upper()), value)
    return texts


TEXTS = {}


def text(key, section="TEXT"):
    if not TEXTS:
        TEXTS.update(language_file())
    return TEXTS[(section, key.upper())]


def lighting_effects():
    """The lighting effects in the order of the effect list, by mode code."""
    if not TEXTS:
        TEXTS.update(language_file())
    codes = sorted(int(key) for section, key in TEXTS if section == "MODE" and key.isdigit())
    return {code: text(str(code), "MODE") for code in codes}


# Lighting effects by mode code.
WAVE, STATIC, KEYSTROKE_GLOW, RADIANCE, CUSTOM_COLORS = 1, 6, 17, 18, 20


def tour(out, only):
    """The main session: key assignment, macros, lighting, profiles."""
    with Shooter(out, only, tray=True) as shot:
        s = shot.s
        main = shot.main()
        wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 30, "the keyboard to be read")
        shot.quiet()
        wait_for(lambda: s.tray_picture() == 141, 20, "the tray icon of an attached keyboard")
        shot.park()
        shot.save("main-window-start", main)

        # Key assignment window on key A: its four pages.
        before = set(s.windows())
        shot.click_accessible("check box", text("IDS_KEYBOARD_A"))
        dialog = shot.new_window(before, DIALOG_WIDTH, "the key assignment window")
        s.accessible("check box", text("IDS_MACRO_KB_KEY"))
        shot.type_keys(dialog, "F5")
        wait_for(lambda: s.accessible("push button", text("COMPOSITE_APPLY")).enabled, 10,
                 "the key assignment window to take the key")
        shot.save("key-page-key", dialog)
        s.click("CONTROL_MEDIA", "Composite.ini", dialog)
        wait_for(lambda: s.accessible("check box", text("MULTI_MEDIA")).checked, 10,
                 "the Media page")
        shot.save("key-page-media", dialog)
        s.click("CONTROL_FUNCTION", "Composite.ini", dialog)
        wait_for(lambda: s.accessible("check box", text("FUNCTION_KEY")).checked, 10,
                 "the Function page")
        shot.save("key-page-function", dialog)

        # Macro page: a new macro, recorded.
        record, stop = text("MACRO_ACTION_RECORD"), text("MACRO_ACTION_STOP_RECORD")
        s.click("CONTROL_MACRO", "Composite.ini", dialog)
        wait_for(lambda: s.accessible("check box", text("MACRO_SETTING")).checked, 10,
                 "the Macro page")
        s.click("FUNC_MACRO_ADD", "Composite.ini", dialog)
        wait_for(lambda: s.accessible("combo box").name, 10, "a new macro to be added")
        wait_for(lambda: s.accessible("check box", record).enabled, 10,
                 "the Record button to be enabled")
        s.click("FUNC_MACRO_RECORD", "Composite.ini", dialog)
        wait_for(lambda: s.accessible("check box", stop).checked, 10, "recording to start")
        shot.type_keys(dialog, "g", "g")
        shot.save("macro-recording", dialog)
        s.click("FUNC_MACRO_RECORD", "Composite.ini", dialog)
        s.accessible("check box", record)
        shot.save("macro-editor", dialog)

        # OK closes the window; the key is marked and the main window's Apply lights up.
        s.click("CONTROL_OK", "Composite.ini", dialog)
        shot.gone(dialog, "the key assignment window to close")
        wait_for(shot.apply_enabled, 10, "the main window's Apply to be enabled")
        shot.park()
        shot.save("main-window-pending", main, keyboard_area(shot.size(main)))
        s.click("CONTROL2_APPLY")
        wait_for(lambda: not shot.apply_enabled(), 30, "Apply to write to the keyboard")
        shot.quiet()

        # The lighting panel.
        s.click("CONTROL_DengStaPic")
        lighting = text("Deng", "LIGHT")
        wait_for(lambda: s.accessible("check box", lighting).checked, 15,
                 "the lighting panel to open")
        s.accessible("combo box")
        shot.quiet()
        shot.choose_mode(WAVE)
        shot.park()
        shot.save("main-window", main)
        shot.save("lighting-wave", main, panel_area(shot.size(main)))
        # Effects whose controls differ: colour with multicolour switch, a colour
        # choice, spread/gather.
        for code, name in ((STATIC, "static"), (KEYSTROKE_GLOW, "keystroke-glow"),
                           (RADIANCE, "radiance")):
            shot.choose_mode(code)
            shot.park()
            shot.save("lighting-" + name, main, panel_area(shot.size(main)))

        # Per-key colours: paint a few keys with the colour.
        shot.choose_mode(CUSTOM_COLORS)
        s.accessible("check box", text("Tool1", "LIGHT"))
        for key in ("Q", "E", "R", "F", "1", "2", "3", "4"):
            shot.click_accessible("check box", text("IDS_KEYBOARD_" + key))
        shot.quiet()
        shot.park()
        shot.save("lighting-custom-colors", main)

        # A lighting change the keyboard does not answer.
        shot.choose_mode(STATIC)
        s.ctl("fault", "status", "ff", "50")
        s.click("CONTROL_Color3")
        wait_for(lambda: s.accessible("label", text("WriteFailed", "LIGHT")), 30,
                 "the write-failure sign")
        s.ctl("fault", "clear")
        shot.park()
        shot.save("lighting-write-failed", main, panel_first_box(shot.size(main)))
        # The next change that reaches the keyboard clears the sign.
        s.click("CONTROL_Color2")
        wait_for(lambda: s.accessible("label", lighting), 30, "the write-failure sign to go")
        shot.quiet()

        # Profile manager.
        before = set(s.windows())
        s.click("FUNC_PROFILES")
        manager = shot.new_window(before, MANAGER_WIDTH, "the profile manager")
        s.accessible("push button", text("PROFILE_ADD"))
        shot.save("profile-manager", manager)
        s.click("CONTROL_CANCEL", "Profile.ini", manager)
        shot.gone(manager, "the profile manager to close")

        # The menu button with its Profiles submenu.
        before = set(s.windows())
        s.click("CONTROL_MENU")
        menu = shot.new_window(before, what="the menu")
        s.move_pointer(40, 16, menu)
        submenu = shot.new_window(before | {menu}, what="the Profiles submenu")
        boxes = [s.geometry(w) for w in (menu, submenu)]
        left = min(b[0] for b in boxes)
        top = min(b[1] for b in boxes)
        right = max(b[0] + b[2] for b in boxes)
        bottom = max(b[1] + b[3] for b in boxes)
        shot.save_area("profile-menu", (left, top, right - left, bottom - top))
        s.xdotool("key", "Escape")
        s.xdotool("key", "Escape")
        return shot.taken


def no_keyboard(out, only):
    """Keytune started without a keyboard: what a second start shows."""
    with Shooter(out, only, vkbd=False, args=["/Start"]) as shot:
        s = shot.s
        wait_for(lambda: s.keytune.poll() is None and s.lock_path.exists(), 20,
                 "Keytune to start")
        s.application()
        before = set(s.windows())
        second = e2e.spawn([e2e.KEYTUNE], env=s.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        s._others.append(second)
        box = shot.new_window(before, what="the no-keyboard message")
        shot.save("no-keyboard", box)
        return shot.taken


def program_pictures(out, only):
    """The tray icon's three pictures and the application icon, as the program ships them."""
    taken = []
    for picture, name in (("tray128", "tray-no-keyboard"), ("tray141", "tray-keyboard"),
                          ("tray142", "tray-signal"), ("keytune", "keytune-icon")):
        if only and name not in only:
            continue
        source = e2e.SKINS / ("%s@2x.png" % picture)
        if not source.exists():
            source = e2e.SKINS / ("%s.png" % picture)
        size = "112x112" if name == "keytune-icon" else "64x64"
        subprocess.run([CONVERT, str(source), "-strip", "-resize", size,
                        "-define", "png:compression-level=9", str(out / (name + ".png"))],
                       check=True, capture_output=True, timeout=60)
        taken.append(name)
        print("took %s.png" % name, flush=True)
    return taken


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", type=Path, default=OUT, help="folder for the PNG files")
    parser.add_argument("--only", nargs="*", default=[], help="picture names to take")
    options = parser.parse_args()

    e2e.enter_session_bus()
    missing = e2e.missing_tools()
    if missing:
        sys.exit("missing " + ", ".join(missing) + " (scripts/deps install adds them)")
    if not e2e.KEYTUNE.exists():
        sys.exit("no staged program at %s: build first" % e2e.STAGE)
    # A SIGTERM still ends the sessions and removes their folders.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    e2e._start_accessibility_bus()
    options.out.mkdir(parents=True, exist_ok=True)
    only = set(options.only)

    taken = program_pictures(options.out, only)
    taken += tour(options.out, only)
    if not only or "no-keyboard" in only:
        taken += no_keyboard(options.out, only)
    if not only:
        # A full run leaves exactly the pictures it took.
        for old in options.out.glob("*.png"):
            if old.stem not in taken:
                old.unlink()
                print("removed %s (no longer taken)" % old.name)
    total = sum((options.out / (n + ".png")).stat().st_size for n in taken)
    print("%d pictures, %d KiB, in %s" % (len(taken), total // 1024, options.out))


if __name__ == "__main__":
    main()
