#!/usr/bin/python3
"""The profile manager and the profile menu of the real Keytune under Xvfb, against keytune-vkbd.

The manager opened from the main window's profile button: a checked row made
the keyboard's profile by OK, with the reload that follows it in the trace;
Apply reading the keyboard while the window keeps animating its busy
indicator; OK with key changes not yet written, which are asked about and
written first; Add and Load through the real file dialog, Delete, and Cancel. The
profile menu of the menu button: its check mark, a switch from it, and the
question about pending changes answered both ways. Screenshots of the manager
and the menu go to KEYTUNE_SCREENSHOT_DIR when it is set (e.g. docs/screenshots).
"""
import os
import time
from pathlib import Path

import keytune_e2e as e2e
import profile_support as ps
from keytune_e2e import (CMD_READ_KEYMAP, CMD_READ_MACROS, CMD_WRITE_INFO,
                         CMD_WRITE_KEYMAP, holds_for, wait_for)
from profile_support import PROFILE_INI

NEW_PROFILE_SIZE = 32832
ON_KEYBOARD = "On the keyboard"
ON_BOARD_NAMES = ["Profile 1", "Profile 2", "Profile 3"]
SWITCH_QUESTION = ("Some changes have not been written to the keyboard yet. Write them to the "
                   "current profile before switching? Choose No to discard them.")


class ProfileManagerTest(e2e.TestCase):

    def start(self, **options):
        s = self.session(**options)
        s.settle_arrival()
        return s

    def shot(self, s, name, window=None, region=None):
        """A screenshot of a window, or of a region of the screen."""
        folder = Path(os.environ.get("KEYTUNE_SCREENSHOT_DIR") or s.dir)
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / ("profiles-%s.png" % name)
        if region:
            ps.screenshot_region(s, path, region)
        else:
            s.screenshot(path, window)
        self.assertGreater(path.stat().st_size, 5000)

    def assert_profile_shown(self, s, profile):
        """The profile buttons and the profile button's caption show `profile` (1..3)."""
        name = "Profile %d" % profile
        wait_for(lambda: s.accessible("check box", name).checked, 10, name + " to be checked")
        for other in {1, 2, 3} - {profile}:
            self.assertFalse(s.accessible("check box", "Profile %d" % other).checked)
        # The manager button's caption is the checked menu entry; its name adds the tip.
        s.accessible("push button", "Current profile: " + name)

    def assert_switch_then_reload(self, requests, profile):
        """The information write selecting `profile` (0..2), then the reload's reads: the three
        key maps in order and the macro memory's header."""
        writes = [f for f in requests if f.command == CMD_WRITE_INFO]
        self.assertEqual(len(writes), 1, requests)
        self.assertEqual(writes[0].payload[ps.INFO_PROFILE_AT], profile)
        after = requests[requests.index(writes[0]) + 1:]
        commands = [f.command for f in after]
        first_macro = commands.index(CMD_READ_MACROS)
        self.assertEqual(set(commands[:first_macro]), {CMD_READ_KEYMAP}, after[:first_macro])
        self.assertTrue(e2e.reads_cover(after[:first_macro], 3 * ps.KEY_MAP_SIZE), after[:first_macro])
        self.assertEqual((after[first_macro].offset, after[first_macro].length), (0, 16))

    # ---------------------------------------------------------------- manager ---

    def test_ok_on_the_third_row_selects_profile_3_and_reloads_from_the_keyboard(self):
        s = self.start()
        manager = ps.open_manager(s)
        self.assertEqual(ps.manager_rows(s), [(True, "Profile 1", ON_KEYBOARD),
                                              (False, "Profile 2", ON_KEYBOARD),
                                              (False, "Profile 3", ON_KEYBOARD)])
        apply = s.accessible("push button", "Apply")
        self.assertFalse(apply.enabled)
        before = len(s.trace())

        ps.check_row(s, 2)
        self.assertEqual([row[0] for row in ps.manager_rows(s)], [False, False, True])
        wait_for(lambda: apply.enabled, 10, "Apply to be enabled")
        # A click on a checked mark leaves it checked: one row always is.
        ps.check_row(s, 2)
        self.assertEqual([row[0] for row in ps.manager_rows(s)], [False, False, True])
        self.assertEqual(s.requests(since=before), [], "checking a row talked to the keyboard")

        s.click("CONTROL_OK", PROFILE_INI, manager)
        ps.wait_closed(s, manager, "the manager to close")
        self.assert_profile_shown(s, 3)
        frames = s.wait_trace_quiet()[before:]
        self.assert_switch_then_reload([f for f in frames if f.request], 2)
        self.assertTrue(all(f.status == 0 for f in frames if not f.request))
        self.assertEqual(ps.recorded_profiles(s)["PROFILE00"], "3")

    def test_apply_reads_the_keyboard_while_the_window_animates_its_busy_indicator(self):
        s = self.start()
        main = s.wait_for_window()
        busy = e2e.skin_rect("CONTROL_JDTStatic")
        idle = s.pixels(busy, main)
        manager = ps.open_manager(s)
        ps.check_row(s, 1)
        # Slow key-map reads make the reload last about a second and a half.
        s.ctl("fault", "delay", "70", "command", str(CMD_READ_KEYMAP))
        before = len(s.trace())

        s.click("CONTROL2_APPLY", PROFILE_INI, manager)
        wait_for(lambda: s.requests(CMD_READ_KEYMAP, since=before), 10, "the reload to start")
        looks = set()
        deadline = time.monotonic() + 20
        while not s.requests(CMD_READ_MACROS, since=before):
            self.assertLess(time.monotonic(), deadline, "the reload did not end")
            looks.add(s.pixels(busy, main))
        looks.discard(idle)
        # Two different frames: the window thread kept painting during the reads.
        self.assertGreaterEqual(len(looks), 2, "the busy indicator did not animate")
        self.assertIn(manager, s.windows(), "Apply closed the manager")

        s.ctl("fault", "clear")
        wait_for(lambda: s.pixels(busy, main) == idle, 10, "the busy indicator to go away")
        apply = s.accessible("push button", "Apply")
        wait_for(lambda: not apply.enabled, 10, "Apply to be disabled again")
        self.assert_profile_shown(s, 2)
        self.assert_switch_then_reload(s.requests(since=before), 1)

    def test_ok_with_unwritten_key_changes_asks_and_writes_them_first(self):
        s = self.start()
        write = self.make_pending_change(s)
        manager = ps.open_manager(s)
        ps.check_row(s, 1)
        before = len(s.trace())

        s.click("CONTROL_OK", PROFILE_INI, manager)
        self.answer(s, "Yes")
        ps.wait_closed(s, manager, "the manager to close")
        self.assert_profile_shown(s, 2)
        wait_for(lambda: not write.enabled, 10, "the main window's Apply to be disabled")
        requests = [f for f in s.wait_trace_quiet()[before:] if f.request]
        commands = [f.command for f in requests]
        # Profile 1's keys are written before the switch and the reload.
        self.assertIn(CMD_WRITE_KEYMAP, commands)
        self.assertLess(commands.index(CMD_WRITE_KEYMAP), commands.index(CMD_WRITE_INFO))
        self.assert_switch_then_reload(requests[commands.index(CMD_WRITE_INFO) - 1:], 1)

    def test_add_load_and_delete_through_the_file_dialog_then_cancel(self):
        s = self.start()
        main = s.wait_for_window()
        manager = ps.open_manager(s)
        known = {main, manager}
        folder = str(s.dir) + "/"
        apply = s.accessible("push button", "Apply")
        before = len(s.trace())

        # Add: the file dialog proposes a name; a typed one is created as a default profile.
        s.click("FUNC_ADD", PROFILE_INI, manager)
        ps.answer_file_dialog(s, known, s.dir / "Gaming")
        rows = ps.wait_rows(s, lambda rows: len(rows) == 4, "the added row")
        self.assertEqual(rows[3], (False, "Gaming", folder))
        added = (s.dir / "Gaming.kpf").read_bytes()
        self.assertEqual(len(added), NEW_PROFILE_SIZE)
        self.assertEqual(added[:8], bytes.fromhex("4644200003000100"))
        self.assertTrue(apply.enabled)

        # Load: listed as it is, neither read nor checked.
        listed = s.dir / "Work.kpf"
        listed.write_bytes(b"not a profile")
        s.click("FUNC_LOAD", PROFILE_INI, manager)
        ps.answer_file_dialog(s, known, listed)
        rows = ps.wait_rows(s, lambda rows: len(rows) == 5, "the loaded row")
        self.assertEqual(rows[4], (False, "Work", folder))
        self.assertEqual(listed.read_bytes(), b"not a profile")
        ps.check_row(s, 2)
        s.move_pointer(1, 1, manager)
        self.shot(s, "manager", manager)

        # Delete takes the selected row only.
        ps.select_row(s, 3)
        s.click("FUNC_DELETE", PROFILE_INI, manager)
        rows = ps.wait_rows(s, lambda rows: len(rows) == 4, "the row to go")
        self.assertEqual([name for _, name, _ in rows], ON_BOARD_NAMES + ["Work"])
        self.assertTrue((s.dir / "Gaming.kpf").exists(), "Delete removed the file")

        # Cancel: nothing recorded, the keyboard untouched.
        s.click("CONTROL_CANCEL", PROFILE_INI, manager)
        ps.wait_closed(s, manager, "the manager to close")
        self.assertEqual(ps.recorded_profiles(s), {})
        self.assertEqual(s.requests(since=before), [])
        self.assert_profile_shown(s, 1)

        # The rows are built again at the next opening.
        manager = ps.open_manager(s)
        self.assertEqual([(checked, name) for checked, name, _ in ps.manager_rows(s)],
                         [(True, "Profile 1"), (False, "Profile 2"), (False, "Profile 3")])
        s.click("CONTROL_CANCEL", PROFILE_INI, manager)
        ps.wait_closed(s, manager)

    def test_a_file_row_is_kept_and_apply_on_it_loads_the_file_after_asking(self):
        import fault_support as fs
        s = self.start()
        main = s.wait_for_window()
        rich = s.dir / "Rich.kpf"
        rich.write_bytes(fs.TWO_MACROS.read_bytes())
        manager = ps.open_manager(s)
        s.click("FUNC_LOAD", PROFILE_INI, manager)
        ps.answer_file_dialog(s, {main, manager}, rich)
        ps.wait_rows(s, lambda rows: len(rows) == 4, "the loaded row")
        # Recorded by Apply (on the keyboard's own profile), listed at the next opening.
        s.click("CONTROL_OK", PROFILE_INI, manager)
        ps.wait_closed(s, manager, "the manager to close")
        s.wait_trace_quiet()
        manager = ps.open_manager(s)
        rows = ps.wait_rows(s, lambda rows: len(rows) == 4, "the recorded file's row")
        self.assertEqual(rows[3], (False, "Rich", str(s.dir) + "/"))

        # Apply on the file row asks, naming the file; No writes nothing.
        ps.check_row(s, 3)
        before = len(s.trace())
        s.click("CONTROL2_APPLY", PROFILE_INI, manager)
        question = fs.answer_message(s, "No")
        self.assertIn(str(rich), question)
        self.assertIn("replaced", question)
        self.assertTrue(holds_for(lambda: s.requests(CMD_WRITE_KEYMAP, since=before) == [], 0.5))

        # Yes loads it: the macros and all three key maps, the keyboard keeps its profile.
        s.click("CONTROL2_APPLY", PROFILE_INI, manager)
        fs.answer_message(s, "Yes")
        wait_for(lambda: s.requests(CMD_WRITE_KEYMAP, since=before), 15, "the import")
        commands = [f.command for f in s.wait_trace_quiet()[before:] if f.request]
        self.assertLess(commands.index(e2e.CMD_WRITE_MACROS), commands.index(CMD_WRITE_KEYMAP))
        written = s.requests(CMD_WRITE_KEYMAP, since=before)
        self.assertEqual(len(written), 3 * 7)  # three key maps of seven frames
        self.assertIn("plays macro 2", s.cli("show", self.export(s)).stdout)
        self.assertEqual([row[0] for row in ps.manager_rows(s)], [True, False, False, False])
        s.click("CONTROL_CANCEL", PROFILE_INI, manager)
        ps.wait_closed(s, manager)

    def export(self, s):
        path = s.dir / "home" / "now.kpf"
        s.cli("export", path)
        return path

    # ------------------------------------------------------------------- menu ---

    def test_profile_menu_checks_the_current_profile_and_switches(self):
        s = self.start()
        main = s.wait_for_window()
        submenu = ps.open_profile_menu(s)
        self.assertEqual(ps.checked_menu_entries(s, submenu), ([1], 4))
        s.xdotool("key", "Down")
        # The window's top with the profile buttons, and the menus.
        x, y, width, _ = s.geometry(main)
        menus = [s.geometry(w) for w in s.windows() if w != main]
        left, top, w, h = ps.union([(x, y, width, 100)] + menus)
        self.shot(s, "menu", region=(left, top, w, h + 10))
        before = len(s.trace())

        s.xdotool("key", "Down", "Down", "Return")
        self.assert_profile_shown(s, 3)
        requests = [f for f in s.wait_trace_quiet()[before:] if f.request]
        writes = [f for f in requests if f.command == CMD_WRITE_INFO]
        self.assertEqual([f.payload[ps.INFO_PROFILE_AT] for f in writes], [2])
        self.assertEqual([f for f in requests if f.command == CMD_WRITE_KEYMAP], [])

        submenu = ps.open_profile_menu(s)
        self.assertEqual(ps.checked_menu_entries(s, submenu), ([3], 4))
        s.xdotool("key", "Escape", "Escape")
        wait_for(lambda: s.windows() == [main], 10, "the menus to close")

    def make_pending_change(self, s):
        """Marks a key in the colour selection: a change the window has not written yet."""
        s.click("FUNC_SWITCH")
        s.click("KEY_01E")
        write = s.accessible("push button", "Write the changes to the keyboard")
        wait_for(lambda: write.enabled, 10, "the main window's Apply to be enabled")
        return write

    def answer(self, s, button):
        question = s.accessible("label", SWITCH_QUESTION)
        self.assertTrue(question.showing)
        ps.click_at(s, *ps.cell_centre(s.accessible("push button", button)))

    def test_switch_with_pending_changes_asks_first(self):
        for answer, written in (("Yes", True), ("No", False)):
            with self.subTest(answer=answer):
                s = self.start()
                write = self.make_pending_change(s)
                before = len(s.trace())

                ps.choose_profile_entry(s, 2)
                self.answer(s, answer)
                self.assert_profile_shown(s, 2)
                wait_for(lambda: not write.enabled, 10, "the main window's Apply to be disabled")
                requests = [f for f in s.wait_trace_quiet()[before:] if f.request]
                commands = [f.command for f in requests]
                self.assertEqual([f.payload[ps.INFO_PROFILE_AT] for f in requests
                                  if f.command == CMD_WRITE_INFO], [1])
                if written:
                    # Yes writes profile 1's keys first, then switches.
                    self.assertIn(CMD_WRITE_KEYMAP, commands)
                    self.assertLess(commands.index(CMD_WRITE_KEYMAP),
                                    commands.index(CMD_WRITE_INFO))
                else:
                    self.assertNotIn(CMD_WRITE_KEYMAP, commands)
                s.close()

    def test_default_entry_with_pending_changes_asks_but_selects_no_profile(self):
        s = self.start()
        self.make_pending_change(s)
        before = len(s.trace())
        ps.choose_profile_entry(s, 0)
        self.answer(s, "No")
        self.assertTrue(holds_for(lambda: not s.requests(CMD_WRITE_INFO, since=before), 0.5),
                        "the default entry selected a profile")
        self.assert_profile_shown(s, 1)


if __name__ == "__main__":
    e2e.run_tests()
