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


def find_all(node, predicate):
    """The descendants of an accessible that match, in tree order; parts of the tree
    that change while they are read (a box closing, a list refilling) are skipped."""
    found = []
    try:
        count = node.childCount
    except Exception:
        return found
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if predicate(child):
                found.append(child)
        except Exception:
            continue
        found.extend(find_all(child, predicate))
    return found


def find_one(s, role, name):
    app = s.application()
    app.clear_cache()
    matches = find_all(app, lambda n: n.getRoleName() == role and n.name == name)
    return matches[0] if matches else None


def _alert_text(alert):
    labels = find_all(alert, lambda n: n.getRoleName() == "label")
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


def press(node, name, timeout=10):
    """Presses the push button `name` inside an accessible (as a screen reader does)."""
    def attempt():
        try:
            node.clear_cache()
            for button in find_all(node, lambda n: n.getRoleName() == "push button" and
                                   n.name == name):
                button.clear_cache()
                if showing(button) and enabled(button):
                    button.queryAction().doAction(0)
                    return True
        except Exception:
            pass  # a stale object of a window that was closed and opened again
        return False
    wait_for(attempt, timeout, "a button %r to press" % name)


def answer_message(s, button="OK", timeout=20, unlike=None):
    """Waits for a message box, presses `button` and waits for the box to go; returns its text."""
    text, alert = wait_message(s, timeout, unlike)
    press(alert, button)
    wait_for(lambda: text not in message_texts(s), 10, "the message box to close")
    return text


def no_message_for(s, seconds):
    return holds_for(lambda: not _alerts(s), seconds, interval=0.1)


# -------------------------------------------------------------- window ---

def click(s, key, ini="Main.ini", window=None):
    """A click at the centre of a skin rectangle of a window (the main window by default).

    The same as Session.click, kept for the cases that name it."""
    s.click(key, ini, window)


def apply_enabled(s):
    return s.accessible("push button", "Write the changes to the keyboard").enabled


def window_responds(s, timeout=10):
    """The window is mapped and a click on a harmless control takes effect in time.

    The Switch button toggles between assigning and selecting keys; its caption
    (its accessible name) changes at once. A second click puts it back.

    The window drops clicks while a keyboard write is still finishing (after
    its last frame it still saves files), so a click that changed nothing is
    given again, each time from the caption as it is then; the window must
    answer within `timeout` all the same."""
    s.wait_for_window(timeout)
    assign, select = lang_text("MAIN_SWITCH_FUNCTION_TEXT"), lang_text("MAIN_SWITCH_COLOR_TEXT")
    switch = s.accessible("push button", assign, timeout).node

    def caption():
        switch.clear_cache()
        return switch.name
    for count, wanted in ((1, select), (2, assign)):
        deadline = time.monotonic() + timeout

        def answered():
            if caption() == wanted:
                return True
            click(s, "FUNC_SWITCH")
            return holds_for(lambda: caption() != wanted,
                             min(2.0, max(deadline - time.monotonic(), 0.1))) is False
        wait_for(answered, timeout, "the Switch button to answer click %d" % count, interval=0)


def import_through_menu(s, path):
    """Import through the window's menu: the command menu, its import entry and the
    file dialog, in which the path is typed.

    The menu is a pop-up that AT-SPI does not list; its first entry is the
    profile submenu, the second the import."""
    main = s.wait_for_window()
    click(s, "CONTROL_MENU")
    s.xdotool("key", "Down", "Down", "Return")
    dialog = wait_for(lambda: [w for w in s.windows() if w != main], 15, "the file dialog")[0]
    # The dialog opens with its file name field focused.
    s.xdotool("windowfocus", "--sync", dialog)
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


# A profile file with two macros ("Ab" and "Copy"), one of them played by Space
# in the second profile.
TWO_MACROS = e2e.HERE.parent.parent / "fuzz" / "profiles" / "corpus" / "profile_file" / \
    "two-macros.kpf"

# Profile 1's remapped keys of remapped_keys_file: record -> (type, aux, data).
REMAPPED_KEYS = {
    0x1E: (2, 0, 0x30),        # A acts as B
    0x1F: (7, 0, 6),           # S is Volume Up
    0x20: (4, 1, 2),           # D plays the macro "Copy"
    0x21: (1, 0, 0),           # F does nothing
    0x3A: (2, 0, 0x171),       # Caps Lock is the left mouse button
    0x0E: (2, 0, 0x149),       # Backspace acts as Page Up
    0x3B: (8, 0, 3),           # F1 is the next lighting effect
    256: (7, 0x0301, 7),       # G1 on layer A is Mute
    265: (7, 0x1301, 1),       # G1 on layer B is Play/Pause
}


def remapped_keys_file(path, records=None):
    """TWO_MACROS with the first profile's keys of `records` (REMAPPED_KEYS) remapped."""
    data = bytearray(TWO_MACROS.read_bytes())
    for record, (kind, aux, value) in (records or REMAPPED_KEYS).items():
        at = 64 + record * RECORD_SIZE
        data[at:at + RECORD_SIZE] = struct.pack("<HHiii", kind, aux, value, 0, 0)
    Path(path).write_bytes(bytes(data))
    return Path(path)


def profile_folder(s):
    return s.data_dir / APP_TITLE


def cache_path(s):
    return profile_folder(s) / CACHE_NAME


def check_files(test, s, extra=()):
    """The cache file and every profile file (in the profile folder and the files the
    test made in its home folder) are whole: keytune-cli validates them and their
    size matches the size their header gives."""
    paths = [cache_path(s)] + sorted(profile_folder(s).glob("*.kpf")) + \
        sorted((s.dir / "home").glob("*.kpf")) + list(extra)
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


# ------------------------------------------------------ profile manager ---

def showing(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False  # gone


def enabled(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def manager(s, timeout=10):
    """The profile manager's accessible while it is open (a closed one may linger)."""
    title = lang_text("PROFILE_MANAGER_TITLE")

    def find():
        app = s.application()
        app.clear_cache()
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title and showing(child):
                return child
        return None
    return wait_for(find, timeout, "the profile manager")


def manager_active_cells(s):
    """The "Active" cells of the manager's rows, in row order."""
    table = find_all(manager(s), lambda n: n.getRoleName() == "table")[0]
    cells = find_all(table, lambda n: n.getRoleName() == "table cell")
    return cells[0::3]


def click_accessible(s, node):
    """A click at the centre of an accessible's box on the screen."""
    import pyatspi
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    s.move_pointer(box.x + box.width // 2, box.y + box.height // 2)
    s.xdotool("click", 1)


def checked(node):
    import pyatspi
    node.clear_cache()
    return node.getState().contains(pyatspi.STATE_CHECKED)
