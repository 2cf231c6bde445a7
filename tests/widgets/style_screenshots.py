"""Screenshots of the standard controls under the skin style in the real program.

Writes docs/screenshots/style-*.png: the main window with the lighting panel
on (the mode list), the panel in the custom-colours mode (the key-colour
layout list), the checked profile button and an unchecked one under the
pointer, the key assignment dialog's key and macro pages (the lists and the
"Record pauses" box) and the profile manager.

    KEYTUNE_STAGE_DIR=build/Keytune /usr/bin/python3 tests/widgets/style_screenshots.py [FOLDER]
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import keytune_e2e as e2e  # noqa: E402
import key_dialog_support as kd  # noqa: E402
import lighting_support as ls  # noqa: E402
import profile_support as ps  # noqa: E402
from keytune_e2e import wait_for  # noqa: E402

FOLDER = Path(os.environ.get("STYLE_SCREENSHOT_DIR", ROOT / "docs" / "screenshots"))


def crop(source, target, *rects):
    """Saves the rectangles (w, h, x, y) of `source`, stacked, as `target`."""
    parts = []
    for w, h, x, y in rects:
        parts += ["(", str(source), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", ")"]
    subprocess.run(["convert", *parts, "-append", str(target)], check=True, timeout=30)


class StyleScreenshots(e2e.TestCase):
    def test_screenshots(self):
        s = self.session()
        work = Path(tempfile.mkdtemp(prefix="keytune-style-"))
        self.addCleanup(shutil.rmtree, work, True)
        main = s.wait_for_window()
        ls.switch_panel_on(s)
        s.move_pointer(0, 0)
        s.screenshot(FOLDER / "style-main-lighting.png", main)

        s.hover("FUNC_PROFILE1")
        s.screenshot(work / "checked.png", main)
        s.hover("FUNC_PROFILE2")
        s.screenshot(work / "unchecked.png", main)
        crop(work / "checked.png", work / "a.png", (320, 40, 16, 55))
        crop(work / "unchecked.png", work / "b.png", (320, 40, 16, 55))
        subprocess.run(["convert", str(work / "a.png"), str(work / "b.png"), "-append",
                        str(FOLDER / "style-profile-buttons-hover.png")], check=True, timeout=30)

        ls.choose_mode(s, 20)
        s.wait_trace_quiet()
        s.move_pointer(0, 0)
        s.screenshot(work / "per-key.png", main)
        crop(work / "per-key.png", FOLDER / "style-lighting-lists.png", (1200, 230, 0, 450))

        s.click("CONTROL_DengStaPic")
        panel_switch = s.accessible("check box", ls.language_text("LIGHT", "Deng"))
        wait_for(lambda: not panel_switch.checked, 10, "the panel switch to show off")
        dialog = kd.open_dialog(s, "KEY_01E")
        s.move_pointer(0, 0)
        s.screenshot(FOLDER / "style-key-dialog.png", dialog)
        kd.click(s, dialog, "CONTROL_MACRO")
        box = s.accessible("check box", kd.texts()["RECORD_DELAY"])
        if not box.checked:
            kd.click(s, dialog, "FUNC_MACRO_RECORD_DELAY")
            wait_for(lambda: box.checked, 10, "the Record pauses box to show checked")
        s.move_pointer(0, 0)
        s.screenshot(FOLDER / "style-key-dialog-macro.png", dialog)
        kd.click(s, dialog, "CONTROL_CANCEL")
        kd.wait_dialog_closed(s)

        manager = ps.open_manager(s)
        s.move_pointer(0, 0)
        s.screenshot(FOLDER / "style-profile-manager.png", manager)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        FOLDER = Path(sys.argv.pop(1)).resolve()
        os.environ["STYLE_SCREENSHOT_DIR"] = str(FOLDER)
    FOLDER.mkdir(parents=True, exist_ok=True)
    e2e.run_tests()
