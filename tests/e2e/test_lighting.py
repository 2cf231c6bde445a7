#!/usr/bin/python3
"""The lighting panel of the real Keytune under Xvfb, against keytune-vkbd.

Mode choice and the brightness slider by keyboard, per-key painting by
clicks, drags and the Ctrl+click eyedropper, the title's sign after a write
the keyboard did not answer, the preview's stops, and the controls each group
of modes shows. Each is checked through the trace, the user light-mode file,
AT-SPI and the window's pixels.

KEYTUNE_LIGHTING_SCREENSHOTS=FOLDER also saves the panel's pictures there
(docs/screenshots/lighting-*.png are made that way).
"""
import os
import re
import shutil
from pathlib import Path

import keytune_e2e as e2e
import lighting_support as ls
from keytune_e2e import CMD_BEGIN, CMD_END, CMD_READ_PARAMS, holds_for, wait_for

SHOTS = os.environ.get("KEYTUNE_LIGHTING_SCREENSHOTS")

# Key buttons (scan-code skin keys) and their LED slots.
J, K, L = ("KEY_024", 67), ("KEY_025", 68), ("KEY_026", 69)
Z, X, C = ("KEY_02C", 82), ("KEY_02D", 83), ("KEY_02E", 84)
Q = ("KEY_010", 41)
# User light mode 0 of the seeded layouts: paint colour red, base colour
# 0,40,160 (J, K, L, Z, X, C follow the base colour).
PAINT_RED = b"\xff\x00\x00"
BASE = b"\x00\x28\xa0"

# Wake-ups of the window thread a second may have without a preview running
# (stray events); an animating preview gives hundreds.
QUIET_WAKE_UPS = 10


def block_values(s, profile):
    """(mode, brightness, speed) of a profile's parameter block in the keyboard."""
    line = re.search(r"parameter block %d: mode (\d+), brightness (\d+), speed (\d+)" % profile,
                     s.dump())
    return tuple(int(v) for v in line.groups())


def keep_picture(s, name, rect=None):
    """Saves the window (or part) into the session folder and, when asked, the screenshots
    folder; returns the path in the session folder."""
    # The pointer leaves the controls (a hovered control looks lit).
    s.move_pointer(600, 25, s.wait_for_window())
    path = ls.crop_window(s, s.dir / name, rect)
    if SHOTS:
        Path(SHOTS).mkdir(parents=True, exist_ok=True)
        shutil.copy(path, Path(SHOTS) / name)
    return path


class LightingPanelTest(e2e.TestCase):

    def ready(self, profile=0, **options):
        """A session on `profile` whose arrival reads are done."""
        s = self.session(keytune=False, **options)
        if profile:
            s.cli("set-profile", str(profile))
        s.clear_trace()
        s.start_keytune()
        s.wait_for_window()
        wait_for(lambda: s.requests(CMD_READ_PARAMS), 20, "the arrival's lighting read")
        s.wait_trace_quiet()
        return s

    def test_mode_13_from_the_list_and_brightness_by_keyboard_write_at_the_profile_offsets(self):
        s = self.ready(profile=2)
        block = 2 * ls.PARAMETER_BLOCK_SIZE
        ls.switch_panel_on(s)
        s.wait_trace_quiet()

        before = len(s.trace())
        ls.choose_mode(s, 13)
        wait_for(lambda: len(ls.parameter_writes(s, before)) >= 2, 10, "the mode writes")
        requests = [f for f in s.wait_trace_quiet()[before:] if f.request]
        self.assertEqual([f.command for f in requests],
                         [CMD_BEGIN, e2e.CMD_WRITE_PARAMS, e2e.CMD_WRITE_PARAMS, CMD_END])
        mode_write, multi_write = ls.parameter_writes(s, before)
        self.assertEqual(mode_write, (block + ls.MODE_AT, b"\x0d"))
        self.assertEqual(multi_write[0], block + ls.MULTI_COLOUR_AT)
        self.assertIn(multi_write[1], (b"\x00", b"\x01"))
        self.assertEqual(block_values(s, 2)[0], 13)

        # The preview moves: three pictures of the keyboard 150 ms apart all differ.
        pictures = []
        for n in range(3):
            if pictures:
                wait_for(lambda: ls.keyboard_picture(s) != pictures[-1], 10, "the preview to move")
            path = keep_picture(s, "lighting-preview-%d.png" % (n + 1), ls.KEYBOARD_AREA)
            pictures.append(ls.keyboard_picture(s))
            self.assertTrue(path.stat().st_size > 0)
        self.assertEqual(len(set(pictures)), 3)

        brightness = block_values(s, 2)[1]
        ls.focus(s, "slider", ls.language_text("LIGHT", "Light"))
        before = len(s.trace())
        s.key("End" if brightness < 5 else "Home")
        target = 5 if brightness < 5 else 0
        wait_for(lambda: ls.parameter_writes(s, before), 10, "the brightness write")
        s.wait_trace_quiet()
        self.assertEqual(ls.parameter_writes(s, before),
                         [(block + ls.BRIGHTNESS_AT, bytes([target]))])
        before = len(s.trace())
        s.key("Left" if target == 5 else "Right")
        wait_for(lambda: ls.parameter_writes(s, before), 10, "the second brightness write")
        s.wait_trace_quiet()
        step = 4 if target == 5 else 1
        self.assertEqual(ls.parameter_writes(s, before),
                         [(block + ls.BRIGHTNESS_AT, bytes([step]))])
        self.assertEqual(block_values(s, 2)[:2], (13, step))
        # Profiles 0 and 1 were not touched.
        self.assertNotEqual(block_values(s, 0)[0], 13)

    def test_arrow_keys_on_the_focused_mode_list_change_no_effect(self):
        # The closed mode list has the focus: an arrow key would pick the next
        # effect and write it; the window drops the arrow keys there.
        s = self.ready()
        ls.switch_panel_on(s)
        s.wait_trace_quiet()
        mode = s.accessible("combo box").name
        # Opened with a click and closed with Esc, as a person does.
        main = s.wait_for_window()
        s.click("CONTROL_XGcombox")
        wait_for(lambda: len(s.windows()) > 1, 10, "the pop-up list")
        s.key("Escape")
        wait_for(lambda: s.windows() == [main], 10, "the pop-up list to close")
        wait_for(lambda: "focused" in s.accessible("combo box").states(), 10,
                 "the mode list to keep the focus")
        before = len(s.trace())
        for key in ("Down", "Up", "Right", "Left"):
            s.key(key)
        self.assertTrue(holds_for(lambda: not ls.parameter_writes(s, before), 0.6),
                        ls.parameter_writes(s, before))
        self.assertEqual(s.accessible("combo box").name, mode)

    def test_defaults_with_the_panel_shown_press_the_first_report_rate(self):
        import fault_support as fs
        s = self.ready()
        rate = lambda n: s.accessible("check box", "Report rate %d" % n)
        s.click("FUNC_REPORT3")
        wait_for(lambda: rate(3).checked, 10, "the third report rate to show pressed")
        s.wait_trace_quiet()
        ls.switch_panel_on(s)
        s.wait_trace_quiet()
        s.click("FUNC_DEFAULT")
        fs.answer_message(s, "Yes")
        s.wait_trace_quiet()
        wait_for(lambda: rate(1).checked, 10, "the first report rate to show pressed")
        self.assertFalse(rate(3).checked)
        stored = re.search(r"parameter block 0: .*report rate (\d+)", s.dump())
        self.assertEqual(int(stored.group(1)), 0)

    def enter_per_key_mode(self, s, profile):
        ls.switch_panel_on(s)
        before = len(s.trace())
        ls.choose_mode(s, 20)
        wait_for(lambda: ls.parameter_writes(s, before), 10, "the mode-20 write")
        s.wait_trace_quiet()
        self.assertEqual(ls.parameter_writes(s, before),
                         [(profile * ls.PARAMETER_BLOCK_SIZE + ls.MODE_AT, b"\x14")])

    def wait_key_writes(self, s, since, count):
        wait_for(lambda: len(ls.key_colour_writes(s, since)) >= count, 10,
                 "%d key-colour writes" % count)
        s.wait_trace_quiet()
        return ls.key_colour_writes(s, since)

    def test_clicks_in_mode_20_paint_three_keys_on_the_keyboard_and_in_the_layout_file(self):
        s = self.ready(profile=1)
        self.enter_per_key_mode(s, 1)
        before = len(s.trace())
        for key, _ in (J, K, L):
            s.click(key)
        writes = self.wait_key_writes(s, before, 3)
        self.assertEqual(writes, [(ls.key_colour_offset(1, slot), PAINT_RED)
                                  for _, slot in (J, K, L)])
        # One transfer per key.
        commands = [f.command for f in s.requests(since=before)]
        self.assertEqual(commands, [CMD_BEGIN, e2e.CMD_WRITE_COLOURS, CMD_END] * 3)
        entries = ls.user_mode_entries(s, 1, 0)
        self.assertEqual([entries.get(slot) for _, slot in (J, K, L)], ["255,0,0,0"] * 3)
        # The other profiles' files keep the seeded colours.
        self.assertEqual(ls.user_mode_entries(s, 0, 0).get(J[1]), "0,40,160,1")
        # The keys show the colour: J now looks like a key painted red before (A).
        self.assertEqual(s.pixels(e2e.skin_rect(J[0]))[:300],
                         s.pixels(e2e.skin_rect("KEY_01E"))[:300])

    def test_a_drag_paints_each_key_once_and_ctrl_click_takes_a_keys_colour(self):
        s = self.ready()
        self.enter_per_key_mode(s, 0)

        before = len(s.trace())
        s.mouse_down(Z[0])
        for key, _ in (X, C):
            s.hover(key)
        s.mouse_up()
        writes = self.wait_key_writes(s, before, 3)
        self.assertEqual(writes, [(ls.key_colour_offset(0, slot), PAINT_RED)
                                  for _, slot in (Z, X, C)])
        entries = ls.user_mode_entries(s, 0, 0)
        self.assertEqual([entries.get(slot) for _, slot in (Z, X, C)], ["255,0,0,0"] * 3)

        # Ctrl+click on J takes its colour (the base colour) and writes nothing.
        before = len(s.trace())
        s.hover(J[0])
        s.xdotool("keydown", "ctrl")
        try:
            s.xdotool("click", 1)
        finally:
            s.xdotool("keyup", "ctrl")
        wait_for(lambda: "color=0,40,160" in ls.user_mode_file(s, 0).read_text(), 10,
                 "the layout file to hold the new paint colour")
        self.assertTrue(holds_for(lambda: not ls.key_colour_writes(s, before), 0.3))
        self.assertEqual(ls.user_mode_entries(s, 0, 0).get(J[1]), "0,40,160,1")

        s.click(Q[0])
        writes = self.wait_key_writes(s, before, 1)
        self.assertEqual(writes, [(ls.key_colour_offset(0, Q[1]), BASE)])
        self.assertEqual(ls.user_mode_entries(s, 0, 0).get(Q[1]), "0,40,160,0")

    def test_the_title_shows_an_unanswered_write_until_the_next_write_goes_through(self):
        s = self.ready()
        ls.switch_panel_on(s)
        s.wait_trace_quiet()
        title = ls.panel_title(s)
        self.assertEqual(title.name, ls.language_text("LIGHT", "Deng"))
        brightness = block_values(s, 0)[1]
        ls.focus(s, "slider", ls.language_text("LIGHT", "Light"))

        # The link tries a request three times; none of the three is answered.
        s.ctl("fault", "drop", "3", "command", e2e.CMD_WRITE_PARAMS)
        before = len(s.trace())
        s.key("Left" if brightness > 0 else "Right")
        wait_for(lambda: title.name == ls.language_text("LIGHT", "WriteFailed"), 15,
                 "the title to show the unanswered write")
        self.assertEqual(len(ls.parameter_writes(s, before)), 3)
        self.assertFalse([f for f in s.trace()[before:]
                          if not f.request and f.command == e2e.CMD_WRITE_PARAMS])
        self.assertEqual(title.description, ls.language_text("LIGHT", "WriteFailedTip"))
        keep_picture(s, "lighting-write-failed.png", (36, 474, 270, 190))

        s.wait_trace_quiet()
        before = len(s.trace())
        s.key("Right" if brightness > 0 else "Left")
        wait_for(lambda: title.name == ls.language_text("LIGHT", "Deng"), 15,
                 "the title to clear after a good write")
        self.assertEqual(s.trace()[-1].status, 0)
        self.assertEqual(len(ls.parameter_writes(s, before)), 1)

    def assert_preview_runs(self, s):
        first = ls.keyboard_picture(s)
        wait_for(lambda: ls.keyboard_picture(s) != first, 10, "the preview to move")
        self.assertGreater(ls.wake_ups_during(s.keytune.pid, 0.5), QUIET_WAKE_UPS)

    def assert_preview_still(self, s, check_pixels=True):
        self.assertLessEqual(ls.wake_ups_during(s.keytune.pid, 1.0), QUIET_WAKE_UPS,
                             "the window thread kept waking up")
        if check_pixels:
            still = ls.keyboard_picture(s)
            self.assertTrue(holds_for(lambda: ls.keyboard_picture(s) == still, 0.5),
                            "the keyboard picture still moves")

    def test_the_preview_stops_while_minimised_hidden_or_the_panel_is_off(self):
        s = self.ready(tray=True)
        wait_for(lambda: s.tray_picture() == 141, 10, "the tray icon")
        off_look = ls.keyboard_picture(s)
        ls.switch_panel_on(s)
        self.assert_preview_runs(s)

        # Minimised (without a window manager the window stays mapped, so its
        # pixels can still be read).
        s.click("CONTROL_MINIMIZE")
        wait_for(lambda: ls.wake_ups_during(s.keytune.pid, 0.3) <= 3, 10, "the preview to stop")
        self.assert_preview_still(s)

        # Shown again by a second start: the preview resumes.
        self.assertEqual(s.run_keytune().returncode, 0)
        s.wait_for_window()
        self.assert_preview_runs(s)

        # Hidden to the tray.
        s.click("CONTROL_CANCEL")
        s.wait_hidden()
        self.assert_preview_still(s, check_pixels=False)
        self.assertEqual(s.run_keytune().returncode, 0)
        s.wait_for_window()
        self.assert_preview_runs(s)

        # The panel switched off: the keys lose their tint and stand still.
        s.click("CONTROL_DengStaPic")
        wait_for(lambda: ls.keyboard_picture(s) == off_look, 10, "the keys to lose their tint")
        self.assert_preview_still(s)
        self.assertIsNone(s.keytune.poll())

    def test_each_group_of_modes_shows_its_own_controls(self):
        s = self.ready()
        text = ls.language_text
        keep_picture(s, "lighting-off.png")
        # The panel's controls are hidden while it is off; the title and switch stay.
        self.assertFalse(s.accessible("slider", text("LIGHT", "Light")).showing)
        self.assertTrue(s.accessible("check box", text("LIGHT", "Deng")).showing)
        ls.switch_panel_on(s)

        def shown_control(role, name):
            return next((a for a in s.accessibles(role)
                         if (name is None or a.name == name) and a.showing), None)

        def showing(role, name):
            return shown_control(role, name) is not None

        groups = {
            # mode: (picture, controls that show, controls that do not)
            6: ("single-colour", [("push button", text("LIGHT", "Color"))],
                [("slider", text("LIGHT", "Speed")), ("check box", text("LIGHT", "Left"))]),
            5: ("multi-colour", [("check box", text("LIGHT", "DC")),
                                 ("slider", text("LIGHT", "Speed"))],
                [("check box", text("LIGHT", "Left"))]),
            1: ("direction", [("check box", text("LIGHT", "Left")),
                              ("check box", text("LIGHT", "Right"))],
                [("check box", text("LIGHT", "Red"))]),
            12: ("direction-up-down", [("check box", text("LIGHT", "Up"))],
                 [("push button", text("LIGHT", "Color"))]),
            18: ("direction-spread", [("check box", text("LIGHT", "Spread"))],
                 [("slider", text("LIGHT", "Speed"))]),
            17: ("colour-choice", [("check box", text("LIGHT", c))
                                   for c in ("Red", "Yellow", "Green", "Blue")],
                 [("slider", text("LIGHT", "Speed")), ("push button", text("LIGHT", "Color"))]),
            20: ("per-key", [("check box", text("LIGHT", "Tool1")),
                             ("push button", text("LIGHT", "JColor")),
                             ("combo box", None)],
                 [("slider", text("LIGHT", "Speed"))]),
        }
        for mode, (picture, shown, hidden) in groups.items():
            with self.subTest(mode=mode):
                ls.choose_mode(s, mode)
                s.wait_trace_quiet()
                for role, name in shown:
                    wait_for(lambda: showing(role, name), 10, "%s %r to show" % (role, name))
                for role, name in hidden:
                    self.assertFalse(any(a.showing for a in s.accessibles(role)
                                         if a.name == name), "%s %r shows" % (role, name))
                multi = shown_control("check box", text("LIGHT", "DC"))
                if mode == 6 and multi.checked:
                    # The single-colour look: the multi-colour switch off.
                    s.click("CONTROL_FYSJSStaPic")
                    wait_for(lambda: not multi.checked, 10, "multi-colour off")
                if mode == 5 and not multi.checked:
                    s.click("CONTROL_HXsjsStaPic")
                    wait_for(lambda: multi.checked, 10, "multi-colour on")
                # The whole window where the keys show the mode, else the panel.
                keep_picture(s, "lighting-%s.png" % picture,
                             None if mode in (1, 20) else ls.PANEL_AREA)


if __name__ == "__main__":
    e2e.run_tests()
