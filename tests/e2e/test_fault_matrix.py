#!/usr/bin/python3
"""The fault matrix through the window: the real Keytune with its main window
open while keytune-vkbd misbehaves during the window's Apply, an import, a
profile switch, the profile manager's Apply and a lighting change.

Every case checks what the person at the window sees (a message box and its
text, the lighting panel's write-failure title, the Apply button), that the
window still answers a click, that Keytune is still running, that the cache
file and every profile file are whole, and that each of the keyboard's
memories is either as before the operation or as after the operation went
through once the fault was gone.

The keyboard starts with keys of its own (100 keys disabled in every
profile), so that the defaults or a default profile file change every key map.
"""
import time
import unittest

import fault_support as fs
import keytune_e2e as e2e
from keytune_e2e import wait_for

# The transport waits 1 s for each of three attempts; a slow answer near the
# time-out still arrives within it.
NEAR_TIME_OUT_MS = 850
PAST_TIME_OUT_MS = 1500

TWO_MACROS = fs.TWO_MACROS


class Operation:
    """One of the window's operations: `prepare` runs before the fault is set, `run`
    starts the operation, `again` runs it once more without faults (what the
    keyboard holds afterwards is "new")."""

    question = None  # the text of a question `run` answered

    def prepare(self, s):
        pass

    def close(self, s):
        """Closes what the operation left open, so that the main window takes clicks."""

    def run(self, s):
        raise NotImplementedError

    def again(self, s):
        self.run(s)


class Apply(Operation):
    """Defaults, answered Yes: the current profile's keys are reset and applied at once.
    A failed write leaves them pending; `again` is the Apply button."""

    name = "apply"

    def run(self, s):
        fs.click(s, "FUNC_DEFAULT")
        self.question = fs.answer_message(s, "Yes")

    def again(self, s):
        if fs.apply_enabled(s):
            fs.click(s, "CONTROL2_APPLY")
        else:
            self.run(s)


class Import(Operation):
    """The menu's import, a default profile file typed into the file dialog."""

    name = "import"

    def prepare(self, s):
        self.file = s.dir / "home" / "factory.kpf"
        s.cli("new", self.file)

    def run(self, s):
        fs.import_through_menu(s, self.file)

    def again(self, s):
        # After a failed import the Apply button writes every profile.
        if fs.apply_enabled(s):
            fs.click(s, "CONTROL2_APPLY")
        else:
            self.run(s)


class SwitchProfile(Operation):
    name = "profile switch"

    def run(self, s):
        fs.click(s, "FUNC_PROFILE2")


class ManagerApply(Operation):
    """The profile manager: the third profile's mark, then the manager's Apply."""

    name = "manager apply"

    def prepare(self, s):
        fs.click(s, "FUNC_PROFILES")
        third = fs.manager_active_cells(s)[2]
        fs.click_accessible(s, third)
        wait_for(lambda: fs.checked(third), 5, "the third profile to be marked")

    def run(self, s):
        fs.press(fs.manager(s), fs.lang_text("PROFILE_APPLY"))

    def close(self, s):
        # The manager is modal; Cancel closes it without a further Apply.
        fs.press(fs.manager(s), fs.lang_text("PROFILE_CANCLE"))
        wait_for(lambda: s.windows() == [s.main_window()], 10, "the profile manager to close")

    def again(self, s):
        # The keyboard may be on the third profile already; then there is
        # nothing to apply.
        self.prepare(s)
        if fs.enabled(fs.find_all(fs.manager(s), lambda n: n.name == fs.lang_text(
                "PROFILE_APPLY") and n.getRoleName() == "push button")[0]):
            self.run(s)
        self.close(s)


class LightingPreset(Operation):
    """A preset colour of the lighting panel, written to the keyboard at once."""

    name = "lighting change"

    def prepare(self, s):
        fs.click(s, "CONTROL_DengStaPic")
        s.accessible("push button", "Preset color 2")

    def run(self, s):
        fs.press(s.application(), "Preset color 2")


def lighting_title(s):
    """The lighting panel's title: "Lighting", or the write-failure sign."""
    for text in (fs.lang_text("WriteFailed", "LIGHT"), fs.lang_text("Deng", "LIGHT")):
        if fs.find_one(s, "label", text) is not None:
            return text
    return None


class FaultMatrixTest(e2e.TestCase):

    def start(self):
        """Keytune and its window on a keyboard whose key maps differ from the factory's."""
        s = self.session(keytune=False)
        custom = fs.disabled_keys_file(s, s.dir / "home" / "custom.kpf")
        s.cli("import", custom)
        s.start_keytune()
        fs.settle_arrival(s)
        return s

    def run_case(self, operation, fault, message=None, apply_after=False, during=None,
                 then=None):
        """Runs one case; returns the session and the memories before, after the faulty
        run and after the run without faults. `during(s)` is checked while the
        operation is still talking to the keyboard (what it returns is what the
        person saw), `then(s)` once the faulty run is over."""
        s = self.start()
        operation.prepare(s)
        fs.wait_quiet(s)
        before = fs.memories(s)
        s.ctl(*fault)
        started = time.monotonic()
        operation.run(s)
        seen = during(s) if during is not None else None
        if message is not None:
            seen = fs.answer_message(s, "OK", 30, operation.question)
            self.assertIn(fs.lang_text(message), seen)
        fs.wait_quiet(s)
        took = fs.elapsed(started)
        if message is None:
            self.assertTrue(fs.no_message_for(s, 0.3), fs.message_texts(s))
        self.assertIsNone(s.keytune.poll(), "Keytune ended")
        operation.close(s)
        fs.window_responds(s)
        self.assertEqual(fs.apply_enabled(s), apply_after, "the Apply button")
        if then is not None:
            then(s)
        after = fs.memories(s)
        fs.check_files(self, s)

        s.ctl("fault", "clear")
        operation.again(s)
        fs.wait_quiet(s)
        self.assertTrue(fs.no_message_for(s, 0.3), fs.message_texts(s))
        new = fs.memories(s)
        self.assertEqual(fs.torn(before, after, new), [], "memories neither old nor new")
        fs.check_files(self, s)
        self.assertFalse(fs.apply_enabled(s), "the Apply button after the run without faults")
        words = " ".join(map(str, fault))
        print("\n    %s under '%s': %.1f s; saw %r" % (operation.name, words, took, seen), end=" ")
        return s, before, after, new

    # -- Apply -----------------------------------------------------------

    def test_apply_refused_is_told_and_stays_pending(self):
        s, before, after, new = self.run_case(
            Apply(), ("fault", "status", "ff", "3", "command", fs.CMD_WRITE_KEYMAP),
            message="KEYBOARD_WRITE_FAILED", apply_after=True)
        self.assertEqual(after["key map 0"], before["key map 0"])
        self.assertNotEqual(new["key map 0"], before["key map 0"])

    def test_apply_with_dropped_answers_goes_through(self):
        # Two lost answers: the request is sent again and answered.
        s, before, after, new = self.run_case(Apply(), ("fault", "drop", "2"))
        self.assertEqual(after, new)
        self.assertNotEqual(after["key map 0"], before["key map 0"])

    def test_apply_with_slow_answers_keeps_the_window_painted(self):
        def answers_while_writing(s):
            # The write takes seconds; the window answers AT-SPI meanwhile.
            wait_for(lambda: s.requests(fs.CMD_WRITE_KEYMAP), 10, "the key map write")
            started = time.monotonic()
            self.assertTrue(s.accessible("check box", "Profile 1", 2).checked)
            self.assertLess(fs.elapsed(started), 2)
            self.assertIsNotNone(s.main_window())
        s, before, after, new = self.run_case(
            Apply(), ("fault", "delay", NEAR_TIME_OUT_MS, "command", fs.CMD_WRITE_KEYMAP),
            during=answers_while_writing)
        self.assertEqual(after, new)

    def test_apply_cut_by_a_disconnect_goes_through_on_the_new_connection(self):
        # Begin, the macro memory, then the first piece of the key map is not carried
        # out: the connection closes, the transport's next attempt finds the
        # keyboard again and the write goes on.
        s, before, after, new = self.run_case(Apply(), ("disconnect-after", "3"))
        self.assertEqual(after, new)
        self.assertNotEqual(after["key map 0"], before["key map 0"])

    def test_apply_cut_by_unplugging_keeps_the_changes_for_the_next_apply(self):
        s = self.start()
        before = fs.memories(s)
        fs.fault(s, "delay", NEAR_TIME_OUT_MS, "command", fs.CMD_WRITE_KEYMAP)
        apply = Apply()
        apply.run(s)
        wait_for(lambda: s.requests(fs.CMD_WRITE_KEYMAP), 10, "the key map write")
        s.stop_vkbd()
        seen = fs.answer_message(s, "OK", 30, apply.question)
        self.assertIn(fs.lang_text("KEYBOARD_WRITE_FAILED"), seen)
        self.assertIsNone(s.keytune.poll(), "Keytune ended")
        self.assertTrue(fs.apply_enabled(s))

        # Plugged in again: the keyboard is read, and the changes are still pending.
        s.start_vkbd()
        fs.settle_arrival(s)
        after = fs.memories(s)
        fs.window_responds(s)
        self.assertTrue(fs.apply_enabled(s), "the changes were dropped when the keyboard came back")
        fs.click(s, "CONTROL2_APPLY")
        fs.wait_quiet(s)
        new = fs.memories(s)
        self.assertEqual(fs.keymap_changed(s, 0), 0)
        self.assertFalse(fs.apply_enabled(s))
        fs.check_files(self, s)
        print("\n    apply, keyboard pulled out: saw %r; torn until applied again: %s" % (
            seen, fs.torn(before, after, new)), end=" ")

    # -- another program ------------------------------------------------------

    def test_an_import_by_another_program_is_followed_before_the_next_apply(self):
        # keytune-cli imports two macros while the window is open and idle; the
        # window reads the keyboard again by itself, so its next Apply (Defaults
        # of profile 1) writes the imported macros back, not the list it had.
        s = self.start()
        rich = e2e.Path(__file__).resolve().parents[2] / "fuzz" / "profiles" / "corpus" / \
            "profile_file" / "two-macros.kpf"
        reads_before = len(s.requests(fs.CMD_READ_KEYMAP))
        s.cli("import", rich)
        wait_for(lambda: len(s.requests(fs.CMD_READ_KEYMAP)) > reads_before + 3, 15,
                 "the window's own read of the imported key maps")
        fs.wait_quiet(s)
        Apply().run(s)
        fs.wait_quiet(s)
        self.assertTrue(fs.no_message_for(s, 0.3), fs.message_texts(s))
        self.assertFalse(fs.apply_enabled(s))
        after = s.dir / "home" / "after.kpf"
        s.cli("export", after)
        shown = s.cli("show", after).stdout
        self.assertIn("macros: 2", shown)
        self.assertIn("Space: plays macro 2", shown)

    def test_defaults_over_unread_key_maps_asks_before_overwriting_the_keyboard(self):
        # The key maps cannot be read at arrival: the window shows the defaults
        # and says so. Defaults + Apply would write them over the keyboard's
        # macros and every profile: it asks first, and No writes nothing.
        s = self.session(keytune=False)
        s.cli("import", TWO_MACROS)
        before = fs.memories(s)
        s.ctl("fault", "status", "ff", "3", "command", fs.CMD_READ_KEYMAP)
        s.start_keytune()
        seen = fs.answer_message(s, "OK", 30)
        self.assertIn(fs.lang_text("KEYBOARD_READ_FAILED"), seen)
        fs.settle_arrival(s)
        fs.wait_quiet(s)
        s.ctl("fault", "clear")
        fs.click(s, "FUNC_DEFAULT")
        defaults = fs.answer_message(s, "Yes")
        asked = fs.answer_message(s, "No", 30, defaults)
        self.assertIn(fs.lang_text("KEYBOARD_UNREAD_OVERWRITE"), asked)
        fs.wait_quiet(s)
        after = fs.memories(s)
        for name in before:
            if name.startswith(("key map", "macro")):
                self.assertEqual(after[name], before[name], name)
        self.assertTrue(fs.apply_enabled(s), "the changes stay pending")

    def _kill_while_writing(self, s, operation, command, requests):
        """Runs the operation on a slow keyboard and kills Keytune (SIGKILL) once
        `requests` requests of `command` went out; starts Keytune again."""
        mark = len(s.trace())
        s.ctl("fault", "delay", "60", "command", command)
        operation.run(s)
        wait_for(lambda: len(s.requests(command, since=mark)) >= requests, 30,
                 "the write to be under way")
        s.keytune.kill()
        s.keytune.wait(10)
        s.ctl("fault", "clear")
        s.start_keytune()

    def test_an_import_killed_half_way_is_told_and_restored_at_the_next_start(self):
        s = self.start()
        before = fs.memories(s)
        operation = Import()
        operation.prepare(s)
        self._kill_while_writing(s, operation, fs.CMD_WRITE_KEYMAP, 3)
        asked = fs.answer_message(s, "Yes", 30)
        self.assertIn(fs.lang_text("KEYBOARD_REGION_MACROS"), asked)
        fs.settle_arrival(s)
        fs.wait_quiet(s)
        after = fs.memories(s)
        for name in before:
            if name.startswith(("key map", "macro")):
                self.assertEqual(after[name], before[name], name)
        self.assertEqual(s.cli("check").returncode, 0)
        self.assertTrue(fs.no_message_for(s, 0.3), fs.message_texts(s))

    def test_a_lighting_change_killed_half_way_is_told_and_restored_at_the_next_start(self):
        s = self.start()
        operation = LightingPreset()
        operation.prepare(s)
        fs.wait_quiet(s)
        before = fs.memories(s)
        self._kill_while_writing(s, operation, fs.CMD_WRITE_PARAMS, 1)
        asked = fs.answer_message(s, "Yes", 30)
        self.assertIn(fs.lang_text("KEYBOARD_REGION_LIGHTING"), asked)
        fs.settle_arrival(s)
        fs.wait_quiet(s)
        after = fs.memories(s)
        for name in before:
            if name.startswith("parameter block"):
                self.assertEqual(after[name], before[name], name)
        self.assertEqual(s.cli("check").returncode, 0)

    # -- import -------------------------------------------------------------

    def test_import_refused_in_one_profile_is_told_and_applied_again(self):
        s, before, after, new = self.run_case(
            Import(), ("fault", "status", "fe", "3", "command", fs.CMD_WRITE_KEYMAP),
            message="IMPORT_WRITE_FAILED", apply_after=True)
        # The first profile was refused, the others taken; Apply then wrote all three.
        self.assertEqual(after["key map 0"], before["key map 0"])
        self.assertEqual(after["key map 1"], new["key map 1"])
        self.assertEqual(fs.keymap_changed(s, 0) + fs.keymap_changed(s, 1) +
                         fs.keymap_changed(s, 2), 0)

    def test_import_with_wrong_echoes_goes_through(self):
        s, before, after, new = self.run_case(Import(), ("fault", "echo", "2"))
        self.assertEqual(after, new)

    # -- profile switch -------------------------------------------------------

    def test_switch_refused_is_told_and_the_buttons_stay(self):
        def first_profile_shown(s):
            self.assertTrue(s.accessible("check box", "Profile 1").checked)
            self.assertFalse(s.accessible("check box", "Profile 2").checked)
        s, before, after, new = self.run_case(
            SwitchProfile(), ("fault", "status", "ff", "3", "command", fs.CMD_WRITE_INFO),
            message="PROFILE_SWITCH_FAILED", then=first_profile_shown)
        self.assertEqual(after["device information"], before["device information"])
        self.assertEqual(fs.current_profile(s), 1)

    def test_switch_whose_answers_are_lost_is_read_back(self):
        # The keyboard switched but every answer was lost: the profile is read
        # back instead of being reported as failed.
        s, before, after, new = self.run_case(
            SwitchProfile(), ("fault", "drop", "3", "command", fs.CMD_WRITE_INFO))
        self.assertEqual(after, new)
        self.assertTrue(s.accessible("check box", "Profile 2").checked)

    def test_switch_whose_apply_first_is_refused_is_not_made(self):
        # Changes pending from an import the keyboard refused; the switch asks to
        # apply them first, and that Apply is refused too.
        s = self.start()
        imported = Import()
        imported.prepare(s)
        fs.fault(s, "status", "ff", "3", "command", fs.CMD_WRITE_KEYMAP)
        imported.run(s)
        fs.answer_message(s, "OK")
        fs.wait_quiet(s)
        self.assertTrue(fs.apply_enabled(s))
        before = fs.memories(s)

        fs.fault(s, "status", "ff", "3", "command", fs.CMD_WRITE_KEYMAP)
        fs.click(s, "FUNC_PROFILE2")
        question = fs.answer_message(s, "Yes")
        self.assertEqual(question, fs.lang_text("PROFILE_SELECT_PROMPT"))
        seen = fs.answer_message(s, "OK", 30, question)
        self.assertIn(fs.lang_text("KEYBOARD_WRITE_FAILED"), seen)
        self.assertTrue(fs.no_message_for(s, 0.3), fs.message_texts(s))
        fs.wait_quiet(s)
        fs.window_responds(s)
        self.assertTrue(fs.apply_enabled(s))
        self.assertTrue(s.accessible("check box", "Profile 1").checked)
        self.assertFalse(s.accessible("check box", "Profile 2").checked)
        self.assertEqual(fs.memories(s)["device information"], before["device information"])
        fs.check_files(self, s)

        # Applied without the fault, all three imported profiles reach the keyboard.
        s.ctl("fault", "clear")
        fs.click(s, "CONTROL2_APPLY")
        fs.wait_quiet(s)
        self.assertFalse(fs.apply_enabled(s))
        self.assertEqual([fs.keymap_changed(s, p) for p in range(3)], [0, 0, 0])
        print("\n    profile switch, its Apply refused: saw %r" % seen, end=" ")

    # -- profile manager --------------------------------------------------------

    def test_manager_apply_with_an_unreadable_keyboard_is_told(self):
        s, before, after, new = self.run_case(
            ManagerApply(), ("fault", "status", "ff", "3", "command", fs.CMD_READ_KEYMAP),
            message="KEYBOARD_READ_FAILED")
        self.assertEqual(fs.current_profile(s), 2)

    def test_manager_apply_refused_is_told(self):
        s, before, after, new = self.run_case(
            ManagerApply(), ("fault", "status", "ff", "3", "command", fs.CMD_WRITE_INFO),
            message="PROFILE_SWITCH_FAILED")
        self.assertEqual(after["device information"], before["device information"])
        self.assertEqual(fs.current_profile(s), 2)

    # -- lighting ----------------------------------------------------------------

    def test_lighting_change_refused_shows_the_sign(self):
        def sign_shown(s):
            return wait_for(lambda: lighting_title(s) == fs.lang_text("WriteFailed", "LIGHT") and
                            lighting_title(s), 15, "the write-failure sign")
        s, before, after, new = self.run_case(
            LightingPreset(), ("fault", "status", "ff", "3", "command", fs.CMD_WRITE_PARAMS),
            during=sign_shown)
        self.assertEqual(after["parameter block 0"], before["parameter block 0"])
        self.assertNotEqual(new["parameter block 0"], before["parameter block 0"])
        self.assertEqual(lighting_title(s), fs.lang_text("Deng", "LIGHT"))

    # Answers later than the time-out: the write runs off the window thread,
    # so the window keeps answering while the transport waits and retries. An
    # answer that comes late to the first attempt is the same frame as the
    # answer to the second, so the write may count as taken; the panel's title
    # must then say nothing, and show the failure sign only if the keyboard
    # kept its old lighting.
    def test_lighting_change_answered_too_late_keeps_the_window_painted(self):
        titles = []

        def painted_while_waiting(s):
            wait_for(lambda: s.requests(fs.CMD_WRITE_PARAMS), 10, "the lighting write")
            started = time.monotonic()
            self.assertIsNotNone(s.accessible("check box", "Profile 1", 2))
            self.assertLess(fs.elapsed(started), 2)
            # The write ends with the answer to its end of transfer; until
            # then the window takes no input (the answers come too slowly for
            # a quiet trace to tell).
            def ended():
                frames = s.trace()
                return bool(frames) and not frames[-1].request and frames[-1].command == 0x02
            wait_for(ended, 30, "the end of the lighting write")
            return "the window answered"

        def title_after(s):
            titles.append(lighting_title(s))

        s, before, after, new = self.run_case(
            LightingPreset(), ("fault", "delay", PAST_TIME_OUT_MS, "command", fs.CMD_WRITE_PARAMS),
            during=painted_while_waiting, then=title_after)
        kept_old = after["parameter block 0"] == before["parameter block 0"]
        self.assertEqual(titles, [fs.lang_text("WriteFailed" if kept_old else "Deng", "LIGHT")])


if __name__ == "__main__":
    e2e.run_tests()
