#!/usr/bin/python3
"""Screenshots of the main window in fixed frames of the animated preview.

    bench/lighting/capture_preview_frames.py FOLDER [--modes 1 2 3 5 11 12 18] [--ticks 40 47 53]
    bench/lighting/capture_preview_frames.py FOLDER --scale 2

For every mode and tick, a fresh session (Xvfb, keytune-vkbd, the staged
Keytune) with the lighting panel on in that mode and
KEYTUNE_PREVIEW_LAST_TICK=TICK, which holds the preview at that tick; once it
is held the window's rectangle of the screen is written to
FOLDER/main-mode<M>-tick<T>.png. The default modes are the animated ones
whose frames follow from the tick alone; the others draw random keys. Two
builds' folders compare pixel for pixel:

    for f in A/*.png; do compare -metric AE "$f" "B/${f##*/}" null: 2>&1; echo " $f"; done
"""
import argparse
import os
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(HERE))
import keytune_e2e as e2e  # noqa: E402
import measure_preview_cpu as preview  # noqa: E402


def capture(folder, mode, tick):
    os.environ["KEYTUNE_PREVIEW_LAST_TICK"] = str(tick)
    s = preview.start_session(mode, accessibility=False)
    try:
        s.xdotool("mousemove", 0, 0)
        # The first tick comes 100 ms after the panel shows, then one every 50 ms.
        time.sleep(0.1 + 0.05 * tick + 1.0)
        window = s.wait_for_window()
        x, y, w, h = s.geometry(window)
        shot = s.dir / "screen.png"
        s.screenshot(shot)
        target = folder / ("main-mode%d-tick%d.png" % (mode, tick))
        e2e.subprocess.run(["convert", str(shot), "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                            "+repage", "-strip", str(target)], check=True)
        print(target, flush=True)
    finally:
        s.close()
        os.environ.pop("KEYTUNE_PREVIEW_LAST_TICK", None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--modes", type=int, nargs="+", default=[1, 2, 3, 5, 11, 12, 18])
    parser.add_argument("--ticks", type=int, nargs="+", default=[40, 47, 53])
    parser.add_argument("--scale", default=None, help="QT_SCALE_FACTOR for Keytune")
    args = parser.parse_args()
    args.folder.mkdir(parents=True, exist_ok=True)
    e2e.enter_session_bus()
    if args.scale:
        os.environ["QT_SCALE_FACTOR"] = args.scale
    for mode in args.modes:
        for tick in args.ticks:
            capture(args.folder, mode, tick)
    return 0


if __name__ == "__main__":
    sys.exit(main())
