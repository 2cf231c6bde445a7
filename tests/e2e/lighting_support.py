"""Helpers for the lighting panel's end-to-end tests (on top of keytune_e2e).

Mode choice through the mode list's pop-up, the lighting writes a trace
holds, the user light-mode files, the window thread's wake-ups and a
comparison of the keyboard picture between screenshots.
"""
import configparser
import time
from pathlib import Path

import keytune_e2e as e2e
from keytune_e2e import CMD_WRITE_COLOURS, CMD_WRITE_PARAMS, wait_for

PARAMETER_BLOCK_SIZE = 42
KEY_COLOUR_BLOCK_SIZE = 512
USER_FOLDER = "Velkor TX20 Keyboard"

# Offsets within a parameter block.
MODE_AT, BRIGHTNESS_AT, SPEED_AT, MULTI_COLOUR_AT = 0, 1, 2, 4

# The keyboard picture of the main window (the key buttons' area in Main.ini).
KEYBOARD_AREA = (100, 130, 1000, 270)
# The lighting panel's strip at the bottom of the window.
PANEL_AREA = (0, 462, 1200, 218)


def language_text(section, key):
    """A text of the staged English language file."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(e2e.STAGE / "Lang0409.ini", encoding="utf-8")
    return ini[section][key]


def mode_name(code):
    return language_text("MODE", str(code))


def panel_title(s):
    """The panel's title label as AT-SPI shows it (its text is its name)."""
    for label in s.accessibles("label"):
        if label.name in (language_text("LIGHT", "Deng"), language_text("LIGHT", "WriteFailed")):
            return label
    raise AssertionError("the lighting panel has no title label")


def switch_panel_on(s):
    """Clicks the panel switch and waits until the mode list shows."""
    panel_switch = s.accessible("check box", language_text("LIGHT", "Deng"))
    if not panel_switch.checked:
        s.click("CONTROL_DengStaPic")
    wait_for(lambda: panel_switch.checked, 10, "the panel switch to show on")
    mode_list = s.accessible("combo box")
    wait_for(lambda: mode_list.showing, 10, "the mode list to show")
    return panel_switch


def choose_mode(s, code):
    """Opens the mode list and clicks the entry of mode `code` in its pop-up."""
    import pyatspi
    name = mode_name(code)
    s.click("CONTROL_XGcombox")

    def entry_on_screen():
        item = s.accessible("list item", name)
        box = item.node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box if "showing" in item.states() and box.width > 0 else None
    box = wait_for(entry_on_screen, 10, "the pop-up entry %r" % name)
    s.move_pointer(box.x + box.width // 2, box.y + box.height // 2)
    s.xdotool("click", 1)
    wait_for(lambda: s.accessible("combo box").name == name, 10, "the list to show %r" % name)


def focus(s, role, name):
    """Gives the keyboard focus to a control through AT-SPI (as Tab would)."""
    control = s.accessible(role, name)
    control.node.queryComponent().grabFocus()
    wait_for(lambda: "focused" in control.states(), 10, "%s %r to take the focus" % (role, name))
    return control


def parameter_writes(s, since=0):
    """(offset, payload bytes) of every parameter write from trace index `since`."""
    return [(f.offset, bytes(f.payload)) for f in s.requests(CMD_WRITE_PARAMS, since=since)]


def key_colour_writes(s, since=0):
    """(offset, payload bytes) of every key-colour write from trace index `since`."""
    return [(f.offset, bytes(f.payload)) for f in s.requests(CMD_WRITE_COLOURS, since=since)]


def key_colour_offset(profile, slot):
    return KEY_COLOUR_BLOCK_SIZE * profile + 3 * slot


def user_mode_file(s, profile):
    return s.data_dir / USER_FOLDER / ("UserDengColor_%d.userd" % profile)


def user_mode_entries(s, profile, mode_index):
    """The key entries {slot: "r,g,b,flag"} of one user light mode of a profile's file."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(user_mode_file(s, profile), encoding="utf-8")
    section = "Mode%d" % mode_index
    if section not in ini:
        return {}
    return {int(k): v for k, v in ini[section].items() if k.isdigit()}


def wake_ups(pid):
    """Context switches of the main (window) thread of `pid` so far."""
    total = 0
    status = Path("/proc/%d/task/%d/status" % (pid, pid)).read_text()
    for line in status.splitlines():
        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
            total += int(line.split(":")[1])
    return total


def wake_ups_during(pid, seconds):
    before = wake_ups(pid)
    time.sleep(seconds)
    return wake_ups(pid) - before


def keyboard_picture(s):
    return s.pixels(KEYBOARD_AREA)


def crop_window(s, path, rect=None):
    """Saves the main window (or a rectangle of it) as a PNG; returns the path."""
    import subprocess
    window = s.wait_for_window()
    args = ["import", "-window", str(window)]
    if rect:
        x, y, w, h = rect
        args += ["-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage"]
    subprocess.run(args + [str(path)], env=s.env, check=True, capture_output=True, timeout=30)
    return Path(path)
