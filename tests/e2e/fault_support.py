"""Helpers for the fault matrix: the window's message boxes, the keyboard's
memories before and after, the profile files, and the window's operations
driven the way a person drives them.

Built on keytune_e2e (a Session per test); see test_fault_matrix.py.
"""
import re
import struct
import time
from pathlib import Path

import keytune_e2e as e2e
from keytune_e2e import holds_for, wait_for

APP_TITLE = "Velkor TX20 Keyboard"
BLOCK_SIZE = 32832
RECORD_SIZE = 16
RECORDS_PER_AREA = 512
CACHE_NAME = "$Profile0"

# The keyboard's command numbers that faults are aimed at.
CMD_WRITE_INFO = e2e.CMD_WRITE_INFO
CMD_READ_KEYMAP = e2e.CMD_READ_KEYMAP
CMD_WRITE_KEYMAP = e2e.CMD_WRITE_KEYMAP
CMD_WRITE_PARAMS = e2e.CMD_WRITE_PARAMS


# --------------------------------------------------------------- texts ---

def lang_text(key, section="TEXT"):
    """A text of the staged language file (what the window shows for `key`)."""
    current = None
    for raw in (e2e.STAGE / "Lang0409.ini").read_text(encoding="utf-8").splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            current = line[1:-1]
        elif current == section and line.startswith(key + "="):
            return line[len(key) + 1:]
    raise KeyError("%s/%s is not in the language file" % (section, key))


# ------------------------------------------------------------ messages ---

def _alerts(s):
    import pyatspi
    app = s.application()
    app.clear_cache()
    found = []
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is None:
            continue
        try:
            if child.getRoleName() == "alert" and \
                    child.getState().contains(pyatspi.STATE_SHOWING):
                found.append(child)
        except Exception:
            continue  # a box closing as it is read
    return found


def _alert_text(alert):
    import pyatspi
    labels = pyatspi.findAllDescendants(alert, lambda n: n.getRoleName() == "label")
    return "\n".join(n.name for n in labels if n.name)


def message_texts(s):
    """The texts of the message boxes Keytune shows now."""
    return [_alert_text(a) for a in _alerts(s)]


def wait_message(s, timeout=20, unlike=None):
    """Waits for a message box (other than one saying `unlike`); returns (its text, the box)."""
    def find():
        for alert in _alerts(s):
            text = _alert_text(alert)
            if text and text != unlike:
                return text, alert
        return None
    return wait_for(find, timeout, "a message box")


def press(node, name):
    """Presses the push button `name` inside an accessible (as a screen reader does)."""
    import pyatspi
    button = wait_for(lambda: pyatspi.findDescendant(
        node, lambda n: n.getRoleName() == "push button" and n.name == name), 5,
        "a button %r" % name)
    button.queryAction().doAction(0)


def answer_message(s, button="OK", timeout=20, unlike=None):
    """Waits for a message box, presses `button` and waits for the box to go; returns its text."""
    text, alert = wait_message(s, timeout, unlike)
    press(alert, button)
    wait_for(lambda: text not in message_texts(s), 10, "the message box to close")
    return text


def no_message_for(s, seconds):
    return holds_for(lambda: not _alerts(s), seconds, interval=0.1)


# -------------------------------------------------------------- window ---

def apply_enabled(s):
    return s.accessible("push button", "Write the changes to the keyboard").enabled


def window_responds(s, timeout=10):
    """The window is mapped and a click on a harmless control takes effect in time.

    The Switch button toggles between key and colour selection; its caption
    (its accessible name) changes at once. A second click puts it back."""
    s.wait_for_window(timeout)
    before = {a.name for a in s.accessibles("push button")}
    for _ in range(2):
        s.click("FUNC_SWITCH")
        wait_for(lambda: {a.name for a in s.accessibles("push button")} != before, timeout,
                 "the Switch button to answer a click")
        s.click("FUNC_SWITCH")
        wait_for(lambda: {a.name for a in s.accessibles("push button")} == before, timeout,
                 "the Switch button to answer a second click")
        return True


def menu_item(s, name, timeout=10):
    """A shown menu item (the window's command menu and its submenus)."""
    import pyatspi

    def find():
        app = s.application()
        app.clear_cache()
        return pyatspi.findDescendant(
            app, lambda n: n.getRoleName() == "menu item" and n.name == name and
            n.getState().contains(pyatspi.STATE_SHOWING))
    return wait_for(find, timeout, "a menu item %r" % name)


def import_through_menu(s, path):
    """Import through the window's menu: the command menu, its import entry and the
    file dialog, in which the path is typed."""
    s.click("CONTROL_MENU")
    menu_item(s, lang_text("MENU_1")).queryAction().doAction(0)
    dialog = wait_for(lambda: [w for w in s.windows() if w != s.main_window()], 15,
                      "the file dialog")[0]
    # The dialog opens with its file name field focused.
    s.xdotool("windowfocus", "--sync", dialog)
    s.xdotool("key", "ctrl+a")
    s.xdotool("type", "--delay", "5", str(path))
    s.xdotool("key", "Return")
    wait_for(lambda: dialog not in s.windows(), 15, "the file dialog to close")


# ------------------------------------------------------------ keyboard ---

def memories(s):
    """The keyboard's memories from `ctl dump`: name -> every line that belongs to it.

    Only the memories: the status bytes, the transfer state and the faults are left out."""
    sections, name = {}, None
    for line in s.dump().splitlines():
        if line == "ok" or not line.strip():
            continue
        if not line.startswith(" "):
            head = line.split(":", 1)[0]
            name = head if head.startswith(("device information", "parameter block",
                                            "key map", "macro", "key colours")) else None
            if name is not None:
                sections[name] = [line]
        elif name is not None:
            sections[name].append(line)
    return sections


def torn(before, after, new):
    """The memories that are neither as before nor as after the operation completed."""
    return sorted(name for name in after
                  if after[name] != before.get(name) and after[name] != new.get(name))


def keymap_changed(s, profile):
    """How many positions of a key map differ from the factory map (the dump says it)."""
    line = memories(s)["key map %d" % profile][0]
    return int(re.search(r"(\d+) of \d+ positions differ", line).group(1))


def current_profile(s):
    return int(re.search(r"current profile (\d+)", s.dump()).group(1))


def fault(s, *words):
    s.ctl("fault", *words)


# ------------------------------------------------------------ files ---

def disabled_keys_file(s, path, first=0, count=100, areas=(0, 1, 2)):
    """A profile file in which `count` keys from record `first` do nothing, in each of `areas`."""
    s.cli("new", path)
    data = bytearray(Path(path).read_bytes())
    disabled = struct.pack("<HHiii", 1, 0, 0, 0, 0)
    for area in areas:
        for record in range(first, first + count):
            at = 64 + (area * RECORDS_PER_AREA + record) * RECORD_SIZE
            data[at:at + RECORD_SIZE] = disabled
    Path(path).write_bytes(bytes(data))
    return Path(path)


def profile_folder(s):
    return s.data_dir / APP_TITLE


def cache_path(s):
    return profile_folder(s) / CACHE_NAME


def check_files(test, s, extra=()):
    """The cache file and every profile file are whole: keytune-cli validates them and
    their size matches the size their header gives."""
    paths = [cache_path(s)] + sorted(profile_folder(s).glob("*.kpf")) + list(extra)
    for path in paths:
        test.assertTrue(path.exists(), "%s is missing" % path)
        result = s.cli("validate", path, check=False)
        test.assertEqual(result.returncode, 0, "%s: %s%s" % (path, result.stdout, result.stderr))
        data = path.read_bytes()
        test.assertEqual(len(data), struct.unpack_from("<I", data, 8)[0],
                         "%s is not as long as its header says" % path)


def wait_quiet(s, quiet=0.4, timeout=30):
    """Waits until Keytune and the keyboard have stopped talking."""
    return s.wait_trace_quiet(quiet, timeout)


def settle_arrival(s):
    """Waits for the window and the end of the arrival's reads."""
    s.wait_for_window()
    wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 30, "the arrival's lighting read")
    wait_quiet(s)


def elapsed(since):
    return time.monotonic() - since
