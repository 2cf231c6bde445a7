#!/usr/bin/python3
"""The key assignment dialog of the real Keytune under Xvfb, against keytune-vkbd.

A media key given to A and a macro recorded on G1 through the dialog with real
key events, each followed by the main window's Apply and checked in what the
keyboard received; key capture with real X key codes; Enter, Esc and F1;
accessible names on every page; the held-key warning of the action list; and
screenshots of every page (KEYTUNE_SCREENSHOT_DIR keeps them, e.g.
docs/screenshots).
"""
import os
import shutil
import tempfile
import time
from pathlib import Path

import keytune_e2e as e2e
import key_dialog_support as kd
from keytune_e2e import (CMD_BEGIN, CMD_END, CMD_WRITE_KEYMAP, CMD_WRITE_MACROS,
                         holds_for, wait_for)

TEXT = kd.texts()
KEY_A = "KEY_01E"
ENTRY_A = b"\x02\x02\x04"  # factory entry of A: keyboard usage 0x04
ENTRY_G1 = b"\x06\xa2\x01"  # factory entry of G1
VOLUME_UP = 6  # media number; its consumer usage is 0x0E9
USAGE_A, USAGE_B = 0x04, 0x05
KIND_KEY = 2

# Long enough for a dialog that should stay to have closed.
STAYS_FOR = 0.6


class KeyDialogTest(e2e.TestCase):

    def start(self, **options):
        s = self.session(**options)
        s.settle_arrival()
        return s

    def key_field(self, s):
        return kd.text_of(s.accessible("text", TEXT["COMPOSITE_KEY_FIELD"]))

    def choose_in_list(self, s, dialog, skin_key, name_now, steps):
        """Opens a drop-down list with a click and moves `steps` entries down with the keys."""
        kd.click(s, dialog, skin_key)
        combo = s.accessible("combo box", name_now)
        wait_for(lambda: "expanded" in combo.states(), 10, "the list to drop down")
        s.xdotool("key", *(["Down"] * steps + ["Return"]))
        wait_for(lambda: "expanded" not in combo.states(), 10, "the list to close")

    def apply_main_window(self, s):
        """The main window's Apply; returns the trace index before it and the requests after."""
        before = len(s.trace())
        s.click("CONTROL2_APPLY")
        wait_for(lambda: s.requests(CMD_END, before), 20, "the write to end")
        s.wait_trace_quiet()
        return before, s.requests(since=before)

    def assert_write_order(self, requests):
        commands = [f.command for f in requests]
        self.assertEqual(commands[0], CMD_BEGIN, commands)
        self.assertEqual(commands[-1], CMD_END, commands)
        last_macro = max(i for i, c in enumerate(commands) if c == CMD_WRITE_MACROS)
        first_map = commands.index(CMD_WRITE_KEYMAP)
        self.assertLess(last_macro, first_map, "the key map went out before the macro memory")
        self.assertEqual(set(commands[1:-1]), {CMD_WRITE_MACROS, CMD_WRITE_KEYMAP}, commands)

    # ------------------------------------------------------------ assignments ---

    def test_media_key_on_a_reaches_the_key_map_after_the_macro_memory(self):
        s = self.start()
        factory = kd.default_key_map(s)
        position = kd.position_of(factory, ENTRY_A)
        dialog = kd.open_dialog(s, KEY_A)
        self.assertTrue(s.accessible("check box", TEXT["SINGLE_KEY"]).checked)

        kd.click(s, dialog, "CONTROL_MEDIA")
        media_tab = s.accessible("check box", TEXT["MULTI_MEDIA"])
        wait_for(lambda: media_tab.checked, 10, "the multimedia page")
        self.choose_in_list(s, dialog, "FUNC_MEDIA_SELECT", TEXT["MEDIA_PALYER_1"], VOLUME_UP)
        s.accessible("combo box", TEXT["MEDIA_V_ADD_7"])
        kd.click(s, dialog, "CONTROL_OK")
        kd.wait_dialog_closed(s)
        self.assertEqual(s.requests(CMD_WRITE_KEYMAP), [], "the dialog wrote to the keyboard")

        before, requests = self.apply_main_window(s)
        self.assert_write_order(requests)
        key_map = kd.written_key_map(s, 0, before)
        self.assertIsNotNone(key_map, requests)
        expected = kd.entries(factory)
        expected[position] = b"\x03\xe9\x00"  # consumer usage 0x0E9, volume up
        self.assertEqual(kd.entries(key_map), expected)
        # The keyboard holds it too.
        self.assertIn("key map 0: 1 of 126 positions differ", s.dump())

    def test_recorded_macro_on_g1_plays_from_its_key_map_entry(self):
        s = self.start()
        factory = kd.default_key_map(s)
        position = kd.position_of(factory, ENTRY_G1)
        dialog = kd.open_dialog(s, "FUNC_G1")
        kd.click(s, dialog, "CONTROL_MACRO")
        wait_for(lambda: s.accessible("check box", TEXT["MACRO_SETTING"]).checked, 10,
                 "the macro page")
        kd.click(s, dialog, "FUNC_MACRO_ADD")
        record_delay = s.accessible("check box", TEXT["RECORD_DELAY"])
        kd.click(s, dialog, "FUNC_MACRO_RECORD_DELAY")
        wait_for(lambda: record_delay.checked, 10, "real pauses to be chosen")

        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_STOP_RECORD"])
        s.xdotool("windowfocus", "--sync", dialog)
        held, gap = 0.25, 0.35
        s.xdotool("keydown", "a")
        time.sleep(held)
        s.xdotool("keyup", "a")
        time.sleep(gap)
        s.xdotool("keydown", "b")
        time.sleep(held)
        s.xdotool("keyup", "b")
        table = s.accessible("table", TEXT["COMPOSITE_ACTION_LIST"])
        wait_for(lambda: len(kd.table_rows(table)) == 4, 10, "four recorded actions")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_RECORD"])

        rows = [cells for cells, _ in kd.table_rows(table)]
        down, up = "\u2193", "\u2191"
        self.assertEqual([(r[0], r[1].strip()) for r in rows],
                         [("A", down), ("A", up), ("B", down), ("B", up)])
        pauses = [int(r[2]) for r in rows]
        # Each pause is the one after its action; the last has none.
        self.assertEqual(pauses[3], 0)
        for measured, slept in zip(pauses[:3], (held, gap, held)):
            self.assertGreaterEqual(measured, slept * 1000 * 0.5, pauses)
            self.assertLess(measured, 40000, pauses)

        kd.click(s, dialog, "CONTROL_OK")
        kd.wait_dialog_closed(s)
        before, requests = self.apply_main_window(s)
        self.assert_write_order(requests)

        header, macros = kd.decode_macro_image(kd.written_macro_image(s, before))
        self.assertEqual(header["magic"], 0x55AA)
        self.assertEqual(header["count"], 1)
        self.assertEqual(header["has_names"], 1)
        macro = macros[0]
        self.assertEqual(macro["name"], TEXT["MACRO_NEW_PREFIX"] + "1")
        self.assertEqual(macro["cycles"], 1)
        # Pauses in 10 ms units, rounded down; a press sets bit 15.
        self.assertEqual(macro["actions"], [
            (True, pauses[0] // 10, KIND_KEY, 2, USAGE_A),
            (False, pauses[1] // 10, KIND_KEY, 2, USAGE_A),
            (True, pauses[2] // 10, KIND_KEY, 2, USAGE_B),
            (False, 0, KIND_KEY, 2, USAGE_B),
        ])

        expected = kd.entries(factory)
        expected[position] = b"\x05\x01\x00"  # play macro 0
        self.assertEqual(kd.entries(kd.written_key_map(s, 0, before)), expected)

    # ------------------------------------------------------------- key capture ---

    def test_key_capture_takes_real_key_events(self):
        s = self.start()
        dialog = kd.open_dialog(s, KEY_A)
        s.xdotool("windowfocus", "--sync", dialog)
        apply = s.accessible("push button", TEXT["COMPOSITE_APPLY"])
        self.assertFalse(apply.enabled)
        cases = [("a", "A"), ("Shift_L", "Left Shift"), ("Control_R", "Right Ctrl"),
                 ("F5", "F5"), ("Super_L", "Left Windows"), ("Menu", "Menu"),
                 ("Return", "Enter"), ("Escape", "Esc")]
        for key, name in cases:
            s.xdotool("key", key)
            wait_for(lambda: self.key_field(s) == name, 10, "%s to show as %r" % (key, name))
        self.assertTrue(apply.enabled)
        # Escape was captured, not taken as Cancel.
        self.assertEqual(kd.dialog_window(s), dialog)

        # Print Screen is taken from its release: its press changes nothing.
        s.xdotool("keydown", "Print")
        self.assertTrue(holds_for(lambda: self.key_field(s) == "Esc", 0.3))
        s.xdotool("keyup", "Print")
        wait_for(lambda: self.key_field(s) == "Print Screen", 10, "Print Screen from its release")

        # A media key passes on and leaves the field alone.
        s.xdotool("key", "XF86AudioMute")
        self.assertTrue(holds_for(lambda: self.key_field(s) == "Print Screen", 0.3))

        # In mouse mode keys are swallowed but not taken.
        kd.click(s, dialog, "FUNC_KEY_RADIO_MOU")
        mouse = s.accessible("check box", TEXT["IDS_MACRO_MOU_KEY"])
        wait_for(lambda: mouse.checked, 10, "mouse mode")
        s.xdotool("key", "z")
        self.assertTrue(holds_for(lambda: self.key_field(s) == "Print Screen", 0.3))

    def test_enter_and_esc_are_dropped_and_f1_opens_help_unless_recording(self):
        opener = Path(tempfile.mkdtemp(prefix="keytune-opener-"))
        self.addCleanup(shutil.rmtree, opener, True)
        log = kd.fake_opener(opener)
        os.environ["PATH"] = kd.path_with(opener)
        self.addCleanup(os.environ.__setitem__, "PATH",
                        os.environ["PATH"].split(os.pathsep, 1)[1])
        s = self.start()
        dialog = kd.open_dialog(s, KEY_A)
        kd.click(s, dialog, "CONTROL_FUNCTION")
        wait_for(lambda: s.accessible("check box", TEXT["FUNCTION_KEY"]).checked, 10,
                 "the function page")
        s.xdotool("windowfocus", "--sync", dialog)
        s.xdotool("key", "Return", "Escape", "KP_Enter")
        self.assertTrue(holds_for(lambda: kd.dialog_window(s) == dialog, STAYS_FOR),
                        "Enter or Esc closed the dialog")

        s.xdotool("key", "F1")
        wait_for(lambda: kd.opened(log), 10, "the help page to open")
        self.assertTrue(kd.opened(log)[0].endswith("Help/index.html"), kd.opened(log))

        # While recording, F1 is a key of the macro.
        kd.click(s, dialog, "CONTROL_MACRO")
        kd.click(s, dialog, "FUNC_MACRO_ADD")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_STOP_RECORD"])
        s.xdotool("windowfocus", "--sync", dialog)
        s.xdotool("key", "F1", "Escape")
        table = s.accessible("table", TEXT["COMPOSITE_ACTION_LIST"])
        wait_for(lambda: len(kd.table_rows(table)) == 4, 10, "F1 and Esc to be recorded")
        self.assertEqual([cells[0] for cells, _ in kd.table_rows(table)],
                         ["F1", "F1", "Esc", "Esc"])
        self.assertEqual(len(kd.opened(log)), 1, "F1 opened the help page while recording")
        self.assertEqual(kd.dialog_window(s), dialog)

    # ---------------------------------------------------------- accessibility ---

    def assert_named(self, s, page):
        """Every control that shows has a name, its own or from a label."""
        roles = {"push button", "check box", "text", "combo box", "table", "radio button"}
        nameless = []
        for node in kd.descendants(kd.dialog_node(s, TEXT["KEY_SETTING_TISHI"]).node):
            if node.getRoleName() not in roles:
                continue
            states = e2e.Accessible(node).states()
            if "showing" not in states:
                continue
            if not node.name.strip() and not any(n.strip() for n in kd.labelled_by(node)):
                nameless.append(node.getRoleName())
        self.assertEqual(nameless, [], "nameless controls on the %s page" % page)

    def test_every_control_on_every_page_has_an_accessible_name(self):
        s = self.start()
        dialog = kd.open_dialog(s, KEY_A)
        self.assert_named(s, "single-key")
        for tab, name, page in (("CONTROL_MACRO", "MACRO_SETTING", "macro"),
                                ("CONTROL_MEDIA", "MULTI_MEDIA", "multimedia"),
                                ("CONTROL_FUNCTION", "FUNCTION_KEY", "function")):
            kd.click(s, dialog, tab)
            tab_box = s.accessible("check box", TEXT[name])
            wait_for(lambda: tab_box.checked, 10, "the %s page" % page)
            self.assert_named(s, page)
        # The lists say what they choose, through their prompts.
        media = s.accessible("combo box", TEXT["MEDIA_PALYER_1"])
        kd.click(s, dialog, "CONTROL_MEDIA")
        wait_for(lambda: media.showing, 10, "the media list")
        self.assertIn(TEXT["MEDIA_EDIT_TISHI"], kd.labelled_by(media.node))

    def test_held_keys_record_once_and_a_press_without_release_is_marked(self):
        s = self.start()
        dialog = kd.open_dialog(s, "FUNC_G2")
        kd.click(s, dialog, "CONTROL_MACRO")
        kd.click(s, dialog, "FUNC_MACRO_ADD")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_STOP_RECORD"])
        s.xdotool("windowfocus", "--sync", dialog)
        # Held past the display's auto-repeat delay: X repeats it as release and press pairs.
        s.xdotool("keydown", "a")
        time.sleep(1.2)
        s.xdotool("keyup", "a")
        s.xdotool("keydown", "Shift_L")
        s.xdotool("key", "b")
        table = s.accessible("table", TEXT["COMPOSITE_ACTION_LIST"])
        wait_for(lambda: len(kd.table_rows(table)) >= 5, 10, "five recorded actions")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")  # stops while Shift is held
        s.accessible("check box", TEXT["MACRO_ACTION_RECORD"])
        s.xdotool("keyup", "Shift_L")

        rows = kd.table_rows(table)
        self.assertEqual([(cells[0], cells[1].strip()) for cells, _ in rows],
                         [("A", "\u2193"), ("A", "\u2191"), ("Left Shift", "\u2193"),
                          ("B", "\u2193"), ("B", "\u2191")])
        warning = TEXT["MACRO_ACTION_WARN_HELD"]
        self.assertEqual([descriptions[0] for _, descriptions in rows],
                         ["", "", warning, "", ""])

    # ------------------------------------------------------------ screenshots ---

    def shot(self, s, dialog, name):
        folder = Path(os.environ.get("KEYTUNE_SCREENSHOT_DIR") or s.dir)
        folder.mkdir(parents=True, exist_ok=True)
        # Let the pointer's hover look and a caret blink settle into a steady picture.
        s.move_pointer(1, 1, dialog)
        time.sleep(0.15)
        path = s.screenshot(folder / ("dialog-%s.png" % name), dialog)
        self.assertGreater(path.stat().st_size, 5000)
        return path

    def test_screenshots_of_every_page(self):
        s = self.start()
        dialog = kd.open_dialog(s, KEY_A)
        s.xdotool("windowfocus", "--sync", dialog)
        s.xdotool("key", "Control_R")
        wait_for(lambda: self.key_field(s) == "Right Ctrl", 10, "the captured key")
        self.shot(s, dialog, "single-key")

        # The single-key page takes every key, so the mouse list is used with the mouse.
        kd.click(s, dialog, "FUNC_KEY_RADIO_MOU")
        kd.click(s, dialog, "FUNC_KEY_COMBO_MOU")
        kd.click_item(s, TEXT["IDS_KEYBOARD_ROLL_DOWN"])
        s.accessible("combo box", TEXT["IDS_KEYBOARD_ROLL_DOWN"])
        self.shot(s, dialog, "mouse")

        kd.click(s, dialog, "CONTROL_MEDIA")
        self.choose_in_list(s, dialog, "FUNC_MEDIA_SELECT", TEXT["MEDIA_PALYER_1"], 1)
        self.shot(s, dialog, "media")

        kd.click(s, dialog, "CONTROL_FUNCTION")
        self.choose_in_list(s, dialog, "FUNC_FUNCTION_SELECT", TEXT["FUNC_KEY_DESC1"], 3)
        self.shot(s, dialog, "function")

        kd.click(s, dialog, "CONTROL_MACRO")
        kd.click(s, dialog, "FUNC_MACRO_ADD")
        kd.click(s, dialog, "FUNC_MACRO_RECORD_DELAY")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_STOP_RECORD"])
        s.xdotool("windowfocus", "--sync", dialog)
        s.xdotool("keydown", "Control_L")
        time.sleep(0.12)
        s.xdotool("key", "--delay", "90", "c")
        time.sleep(0.2)
        s.xdotool("keyup", "Control_L")
        s.xdotool("keydown", "Shift_L")
        table = s.accessible("table", TEXT["COMPOSITE_ACTION_LIST"])
        wait_for(lambda: len(kd.table_rows(table)) == 5, 10, "five recorded actions")
        self.shot(s, dialog, "macro-recording")
        s.xdotool("keyup", "Shift_L")
        wait_for(lambda: len(kd.table_rows(table)) == 6, 10, "the Shift release")

        s.xdotool("type", "--delay", "40", "Hello, keytune")
        wait_for(lambda: len(kd.table_rows(table)) >= 30, 10, "a long list")
        kd.click(s, dialog, "FUNC_MACRO_RECORD")
        s.accessible("check box", TEXT["MACRO_ACTION_RECORD"])
        self.shot(s, dialog, "macro-long")
        kd.click(s, dialog, "CONTROL_CANCEL")
        kd.wait_dialog_closed(s)

        s.click("FUNC_MACRO")
        dialog = kd.wait_dialog(s)
        heading = s.accessible("dialog", TEXT["MACRO_EDIT_TISHI"])
        self.assertTrue(heading.showing)
        self.shot(s, dialog, "macro-only")


if __name__ == "__main__":
    e2e.run_tests()
