"""Helpers for the end-to-end tests of the key assignment dialog.

Finding the dialog's window, reading its controls through AT-SPI, and
reassembling from the virtual keyboard's trace what an Apply wrote: the key
map of a profile and the macro memory image.
"""
import configparser
import os
import stat
import struct
from pathlib import Path

import keytune_e2e as e2e
from keytune_e2e import (CMD_READ_DEFAULT_KEYMAP, CMD_WRITE_KEYMAP, CMD_WRITE_MACROS, wait_for)

COMPOSITE = "Composite.ini"
KEY_MAP_SIZE = 378
MACRO_HEADER = 16


def texts():
    """The staged English language file's TEXT section (key -> text)."""
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(e2e.STAGE / "Lang0409.ini", encoding="utf-8")
    # As the program reads them: surrounding quotes are stripped.
    return {key: value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
            for key, value in parser["TEXT"].items()}


def dialog_size():
    """The dialog's size: its outline picture is as large as the window."""
    path = e2e.SKINS / "Composite_mask.bmp"
    data = path.read_bytes()
    width, height = struct.unpack_from("<ii", data, 18)
    return width, abs(height)


def dialog_window(s):
    """The id of the mapped key assignment dialog, or None."""
    size = dialog_size()
    for window in s.windows():
        try:
            if s.geometry(window)[2:] == size:
                return window
        except AssertionError:
            pass
    return None


def wait_dialog(s, timeout=10):
    return wait_for(lambda: dialog_window(s), timeout, "the key assignment dialog to open")


def wait_dialog_closed(s, timeout=10):
    wait_for(lambda: dialog_window(s) is None, timeout, "the key assignment dialog to close")


def open_dialog(s, key):
    """Clicks a main-window button (skin key of Main.ini) and returns the dialog's window."""
    s.wait_for_window()
    s.click(key)
    return wait_dialog(s)


def click(s, dialog, key):
    """Clicks a control of the dialog at its Composite.ini rectangle."""
    s.click(key, COMPOSITE, dialog)


def text_of(accessible):
    """The text of an AT-SPI text control (a line edit)."""
    node = accessible.node
    node.clear_cache()
    text = node.queryText()
    return text.getText(0, text.characterCount)


def dialog_node(s, heading):
    """The dialog's AT-SPI node: the showing dialog named by its heading."""
    return wait_for(lambda: next((a for a in s.accessibles("dialog")
                                  if a.name == heading and a.showing), None), 10,
                    "the dialog %r on the accessibility bus" % heading)


def click_item(s, name):
    """Clicks the showing list item `name` (an entry of an open drop-down list)."""
    import pyatspi
    item = s.accessible("list item", name)
    wait_for(lambda: item.showing, 10, "%r to show" % name)
    box = item.node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    s.move_pointer(box.x + box.width // 2, box.y + box.height // 2)
    s.xdotool("click", 1)


def descendants(node):
    """Every node below `node` (depth first)."""
    out = []
    stack = [node]
    while stack:
        current = stack.pop()
        for i in range(current.childCount):
            child = current.getChildAtIndex(i)
            if child is not None:
                out.append(child)
                stack.append(child)
    return out


def labelled_by(node):
    """Names of the labels that a control's 'labelled by' relation points at."""
    import pyatspi
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                names.append(relation.getTarget(i).name)
    return names


def table_rows(table):
    """The cells' texts of an AT-SPI table, row by row, and each row's descriptions."""
    node = table.node
    node.clear_cache()
    t = node.queryTable()
    rows = []
    for r in range(t.nRows):
        cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
        rows.append(([c.name for c in cells], [c.description for c in cells]))
    return rows


def fake_opener(folder):
    """A stand-in xdg-open that logs its arguments (the help page is opened through it).

    Returns the log file; put `folder` first on PATH before the session starts."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    log = folder / "opened.log"
    script = folder / "xdg-open"
    script.write_text('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' % log)
    script.chmod(script.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return log


def opened(log):
    try:
        return Path(log).read_text().splitlines()
    except FileNotFoundError:
        return []


# ------------------------------------------------------------------ trace ---

def assemble(frames, size=None):
    """Joins the payloads of write (or read-response) frames at their offsets."""
    end = max((f.offset + f.length for f in frames), default=0)
    data = bytearray(max(end, size or 0))
    for f in frames:
        data[f.offset:f.offset + f.length] = f.payload
    return bytes(data)


def default_key_map(s):
    """The factory key map as the keyboard answered it at arrival."""
    answers = [f for f in s.trace() if not f.request and f.command == CMD_READ_DEFAULT_KEYMAP]
    return assemble(answers, KEY_MAP_SIZE)[:KEY_MAP_SIZE]


def entries(key_map):
    return [key_map[i:i + 3] for i in range(0, len(key_map), 3)]


def position_of(default_map, entry):
    """The matrix position whose factory entry is `entry` (e.g. b"\\x02\\x02\\x04" for A)."""
    return entries(default_map).index(bytes(entry))


def written_key_map(s, profile, since=0):
    """The key map of `profile` as written after frame `since` (None when not written)."""
    writes = [f for f in s.requests(CMD_WRITE_KEYMAP, since)
              if profile * KEY_MAP_SIZE <= f.offset < (profile + 1) * KEY_MAP_SIZE]
    if not writes:
        return None
    whole = assemble(writes, (profile + 1) * KEY_MAP_SIZE)
    return whole[profile * KEY_MAP_SIZE:(profile + 1) * KEY_MAP_SIZE]


def written_macro_image(s, since=0):
    writes = s.requests(CMD_WRITE_MACROS, since)
    return assemble(writes) if writes else None


def decode_macro_image(image):
    """(header fields, [macro]) of a macro memory image; each macro is a dict with
    'cycles', 'name' and 'actions' = [(press, delay units, kind, b1, b2)]."""
    magic, total, count, has_names = struct.unpack_from("<HHHH", image, 0)
    header = {"magic": magic, "total": total, "count": count, "has_names": has_names}
    offsets = struct.unpack_from("<%dH" % count, image, MACRO_HEADER)
    macros = []
    for offset in offsets:
        action_count, cycles, name_length = struct.unpack_from("<HBB", image, offset)
        actions = []
        for i in range(action_count):
            control, b1, b2 = struct.unpack_from("<HBB", image, offset + 4 + 4 * i)
            actions.append((bool(control & 0x8000), control & 0xFFF, (control >> 12) & 7, b1, b2))
        name_at = offset + 4 + 4 * action_count
        name = image[name_at:name_at + 2 * name_length].decode("utf-16-le")
        macros.append({"cycles": cycles, "name": name, "actions": actions, "offset": offset})
    return header, macros


def path_with(folder):
    """PATH with `folder` first."""
    return str(folder) + os.pathsep + os.environ.get("PATH", "")
