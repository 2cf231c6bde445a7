#!/usr/bin/python3
"""Screenshots of the main window's states, taken from the real program under Xvfb.

    /usr/bin/python3 tests/e2e/take_screenshots.py [FOLDER]

Writes main-*.png into FOLDER (docs/screenshots by default): normal, hover
over a key, a pressed key, remapped keys (also at twice the size), the reading state of a slow
keyboard, colour selection (after Switch),
layer B (after the keyboard's layer key) and the other layout (after Flip).
Each picture is the window's rectangle of the screen, so the rounded outline
shows against the (black) desktop.
"""
import os
import sys
import time
from pathlib import Path

import fault_support as fs
import keytune_e2e as e2e

ROOT = e2e.HERE.parent.parent


def shoot(s, folder, name, settle=0.3):
    # Painting follows the event that changed the state; a short pause lets it land.
    time.sleep(settle)
    window = s.wait_for_window()
    x, y, w, h = s.geometry(window)
    shot = s.dir / "screen.png"
    s.screenshot(shot)
    target = folder / ("main-%s.png" % name)
    e2e.subprocess.run(["convert", str(shot), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        "-strip", str(target)], check=True)
    print(target)


def settled_session():
    s = e2e.Session(accessibility=False, screen="1280x760x24")
    s.start()
    s.wait_for_window()
    e2e.wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 20, "the arrival")
    s.wait_trace_quiet()
    return s


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "screenshots"
    folder.mkdir(parents=True, exist_ok=True)
    e2e.enter_session_bus()

    s = settled_session()
    try:
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "normal")
        s.hover("KEY_01E")  # A
        shoot(s, folder, "hover", settle=1.2)  # long enough for the tooltip
        s.mouse_down("KEY_01F")  # S
        shoot(s, folder, "pressed")
        # Released away from the key, so the press does not become a click.
        s.xdotool("mousemove", "--window", s.main_window(), 600, 30)
        s.mouse_up()
        s.ctl("layer")
        e2e.wait_for(lambda: s.status_bytes()[1] == 0x03, 10, "layer B")
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "layer-b")
        s.ctl("layer")
        e2e.wait_for(lambda: s.status_bytes()[1] == 0x02, 10, "layer A")
        s.click("FLIP_1")
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "flip")
        s.click("FLIP_2")
        # Last: selecting keys leaves a change to apply.
        s.click("FUNC_SWITCH")
        for key in ("KEY_011", "KEY_01E", "KEY_01F", "KEY_020"):  # W A S D selected
            s.click(key)
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "colour-selection")
    finally:
        s.close()

    # The reading state: a keyboard that answers slowly keeps the window reading.
    s = e2e.Session(keytune=False, screen="1280x760x24")
    s.start()
    try:
        s.ctl("fault", "delay", "900")
        s.start_keytune()
        s.wait_for_window()
        s.accessible("label", "Reading the keyboard…")
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "reading", settle=0.6)
    finally:
        s.close()

    # Remapped keys, each showing what it does now on its cap: a key, a media key, a
    # macro, a disabled key, a mouse button, a keyboard function and G1 (Mute). Once at
    # the normal size and once at twice the size, on a screen that holds it.
    for name, scale, screen in (("assigned", None, "1280x760x24"),
                                ("assigned@2x", "2", "2560x1520x24")):
        if scale:
            os.environ["QT_SCALE_FACTOR"] = scale
        s = e2e.Session(accessibility=False, keytune=False, screen=screen)
        s.start()
        try:
            s.cli("import", fs.remapped_keys_file(s.dir / "home" / "remapped.kpf"))
            s.start_keytune()
            s.wait_for_window()
            e2e.wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 20, "the arrival")
            s.wait_trace_quiet()
            s.xdotool("mousemove", 0, 0)
            shoot(s, folder, name)
        finally:
            s.close()
            os.environ.pop("QT_SCALE_FACTOR", None)
    return 0


if __name__ == "__main__":
    sys.exit(main())
