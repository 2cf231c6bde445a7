"""Helpers for the end-to-end tests of the profile manager and the profile menu.

The manager is a modal dialog of its own (560 x 360, Profile.ini); its list is
read through AT-SPI, three table cells a row (active mark, name, folder). The
profile menu is a Qt pop-up, which AT-SPI does not list, so it is driven with
keys and its check mark is found in its pixels.
"""
import configparser
import subprocess

import keytune_e2e as e2e
from keytune_e2e import wait_for

PROFILE_INI = "Profile.ini"
MANAGER_SIZE = (560, 360)
KEY_MAP_SIZE = 378
INFO_PROFILE_AT = 10  # the current profile in the information block
ACCENT = (0x00, 0xB4, 0xFF)  # the check mark of a menu entry


def new_window(s, known, what, timeout=10):
    """Waits for a mapped window of Keytune that is not in `known`; returns its id."""
    return wait_for(lambda: next((w for w in s.windows() if w not in known), None), timeout, what)


def open_manager(s):
    """Clicks the profile button of the main window; returns the manager's window id."""
    main = s.wait_for_window()
    s.click("FUNC_PROFILES")
    manager = new_window(s, {main}, "the profile manager to open")
    wait_for(lambda: s.geometry(manager)[2:] == MANAGER_SIZE, 10, "the manager's skin size")
    return manager


def wait_closed(s, window, what="the window to close"):
    wait_for(lambda: window not in s.windows(), 10, what)


def park_pointer(s):
    """Moves the pointer to the screen's corner (off every control)."""
    s.move_pointer(0, 0)


def click_at(s, x, y):
    park_pointer(s)
    s.move_pointer(x, y)
    s.xdotool("click", 1)


def cell_centre(cell):
    import pyatspi
    box = cell.node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def manager_cells(s):
    """The manager list's cells as rows of three Accessibles (mark, name, folder)."""
    table = s.accessible("table", "Profiles")
    table.node.clear_cache()
    cells = [e2e.Accessible(table.node.getChildAtIndex(i)) for i in range(table.node.childCount)]
    cells = [c for c in cells if c.role == "table cell"]
    return [cells[i:i + 3] for i in range(0, len(cells), 3)]


def manager_rows(s):
    """[(checked, name, folder), ...] as the manager's list shows them."""
    return [(mark.checked, name.name, folder.name) for mark, name, folder in manager_cells(s)]


def wait_rows(s, predicate, what):
    return wait_for(lambda: (lambda rows: rows if predicate(rows) else None)(manager_rows(s)),
                    10, what)


def check_row(s, row):
    """Clicks the active mark of a row (the middle of its first cell)."""
    click_at(s, *cell_centre(manager_cells(s)[row][0]))
    wait_rows(s, lambda rows: rows[row][0], "row %d to be checked" % (row + 1))


def select_row(s, row):
    """Clicks the name of a row, which selects it without touching its mark."""
    name = manager_cells(s)[row][1]
    click_at(s, *cell_centre(name))
    wait_for(lambda: "selected" in name.states(), 10, "row %d to be selected" % (row + 1))


def answer_file_dialog(s, known, path):
    """Types `path` into the file dialog that opens over the windows in `known`, then Return."""
    dialog = new_window(s, known, "the file dialog to open")
    s.accessible("text", "File name:")  # the dialog is built and takes keys
    s.xdotool("windowfocus", "--sync", dialog)
    s.xdotool("key", "ctrl+a")
    s.xdotool("type", "--delay", "2", str(path))
    s.xdotool("key", "Return")
    wait_closed(s, dialog, "the file dialog to close")


def recorded_profiles(s):
    """Section PROFILES of Keytune's settings file, or {} when nothing was recorded."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    for path in s.config_dir.glob("*/Keytune.ini"):
        parser.read(path, encoding="utf-8")
    return dict(parser["PROFILES"]) if parser.has_section("PROFILES") else {}


# ------------------------------------------------------------------ menu ---

def open_profile_menu(s):
    """Opens the menu button's menu and its "Profiles" submenu with keys; returns the submenu's
    window id (its first entry is active)."""
    main = s.wait_for_window()
    park_pointer(s)
    s.click("CONTROL_MENU")
    menu = new_window(s, {main}, "the command menu to open")
    s.xdotool("key", "Down", "Right")
    return new_window(s, {main, menu}, "the Profiles submenu to open")


def choose_profile_entry(s, steps):
    """Opens the profile submenu and chooses the entry `steps` entries below its first one
    (0 = the default entry, 1..3 = profiles 1..3; the separator is skipped). The caller waits
    for what the choice does."""
    open_profile_menu(s)
    s.xdotool("key", *(["Down"] * steps + ["Return"]))


def screenshot_region(s, path, rect):
    """Saves the screen's rectangle (x, y, width, height) as a PNG file; returns the path."""
    x, y, w, h = rect
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                    "+repage", str(path)], env=s.env, check=True, capture_output=True, timeout=30)
    return path


def union(rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    return left, top, right - left, bottom - top


def window_rgb(s, window):
    """(width, height, RGB bytes) of a window."""
    _, _, width, height = s.geometry(window)
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                          env=s.env, capture_output=True, check=True, timeout=30).stdout
    return width, height, data


def _bands(flags):
    """(first, last) index ranges where `flags` is true."""
    bands, start = [], None
    for i, flag in enumerate(list(flags) + [False]):
        if flag and start is None:
            start = i
        elif not flag and start is not None:
            bands.append((start, i - 1))
            start = None
    return bands


def menu_entries(s, submenu):
    """The profile submenu as [(top, bottom, checked), ...], one item per entry from the top.

    Entries are found as the bands of light text pixels right of the check column; the check
    mark as accent pixels in the check column beside an entry."""
    width, height, data = window_rgb(s, submenu)

    def pixel(x, y):
        at = 3 * (y * width + x)
        return data[at], data[at + 1], data[at + 2]

    check_column = range(4, 30)
    text_column = range(32, width - 12)

    def is_text(p):
        return min(p) > 150  # light legend, or white on the active entry

    def is_mark(p):
        return sum(abs(a - b) for a, b in zip(p, ACCENT)) < 60

    texts = _bands(any(is_text(pixel(x, y)) for x in text_column) for y in range(height))
    marks = [(top + bottom) / 2 for top, bottom in
             _bands(any(is_mark(pixel(x, y)) for x in check_column) for y in range(height))]
    return [(top, bottom, any(top - 4 <= m <= bottom + 4 for m in marks))
            for top, bottom in texts]


def checked_menu_entries(s, submenu):
    """Indexes (0 = the default entry, 1..3 = profiles 1..3) of the checked entries, and the
    number of entries."""
    entries = menu_entries(s, submenu)
    return [i for i, (_, _, checked) in enumerate(entries) if checked], len(entries)
