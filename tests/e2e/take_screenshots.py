#!/usr/bin/python3
"""Screenshots of the main window's states, taken from the real program under Xvfb.

    /usr/bin/python3 tests/e2e/take_screenshots.py [FOLDER]

Writes main-*.png into FOLDER (docs/screenshots by default): normal, hover
over a key, a pressed key, assigned keys, colour selection (after Switch),
layer B (after the keyboard's layer key) and the other layout (after Flip).
Each picture is the window's rectangle of the screen, so the rounded outline
shows against the (black) desktop.
"""
import struct
import sys
import time
import zlib
from pathlib import Path

import keytune_e2e as e2e

ROOT = e2e.HERE.parent.parent
KEY_MAP_SIZE = 378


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


def write_key_maps(s, changes, profile=0):
    """Gives the keyboard a state file whose key maps are the factory one, with each entry
    of `profile` whose key usage is a key of `changes` replaced by the three bytes given.
    Restarts the virtual keyboard; the file holds only the key-map section."""
    factory = bytes.fromhex(s.cli("read-default-keymap").stdout)
    s.stop_vkbd()
    maps = bytearray(factory * 3)
    base = profile * KEY_MAP_SIZE
    for entry in range(base, base + KEY_MAP_SIZE, 3):
        if maps[entry:entry + 2] == b"\x02\x02" and maps[entry + 2] in changes:
            maps[entry:entry + 3] = bytes(changes[maps[entry + 2]])
    data = b"KTVKBDST" + struct.pack("<HH", 1, 1)
    data += struct.pack("<BBHI", 3, 0, 0, len(maps)) + bytes(maps)
    s.state_path.write_bytes(data + struct.pack("<I", zlib.crc32(data)))
    s.start_vkbd()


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

    # Assigned keys: profile 1's key map on the keyboard puts the arrows on W A S D and
    # Left Ctrl on Caps Lock.
    s = e2e.Session(accessibility=False, keytune=False, screen="1280x760x24")
    s.start()
    try:
        arrows = {0x1A: (2, 2, 0x52), 0x04: (2, 2, 0x50), 0x16: (2, 2, 0x51),
                  0x07: (2, 2, 0x4F), 0x39: (2, 1, 0x01)}
        write_key_maps(s, arrows)
        if "key map 0: 5 of 126" not in s.dump():
            raise RuntimeError("the keyboard did not take the key maps: " + s.dump())
        s.start_keytune()
        s.wait_for_window()
        e2e.wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 20, "the arrival")
        s.wait_trace_quiet()
        s.xdotool("mousemove", 0, 0)
        shoot(s, folder, "assigned")
    finally:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
