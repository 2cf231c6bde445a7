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
"""
import time

import fault_support as fs
import keytune_e2e as e2e
from keytune_e2e import wait_for


class Operation:
    """One of the window's operations: `prepare` before the fault is set, `run` starts
    it, `again` runs it once more without faults (what the keyboard holds then is
    "new")."""

    name = ""

    def prepare(self, test, s):
        pass

    def run(self, test, s):
        raise NotImplementedError

    def again(self, test, s):
        self.run(test, s)


class Apply(Operation):
    """Defaults (answered Yes) resets the current profile's keys and applies at once;
    a failed write leaves the edits pending, and the Apply button writes them again."""

    name = "apply"

    def run(self, test, s):
        s.click("FUNC_DEFAULT")
        self.question = fs.answer_message(s, "Yes")

    def again(self, test, s):
        if fs.apply_enabled(s):
            s.click("CONTROL2_APPLY")


class Import(Operation):
    name = "import"

    def prepare(self, test, s):
        self.file = s.cli("new", s.dir / "home" / "factory.kpf") and s.dir / "home" / "factory.kpf"

    def run(self, test, s):
        fs.import_through_menu(s, self.file)


class SwitchProfile(Operation):
    name = "profile switch"

    def run(self, test, s):
        s.click("FUNC_PROFILE2")


class ManagerApply(Operation):
    """The profile manager: the third profile checked, then its Apply."""

    name = "manager apply"

    def prepare(self, test, s):
        s.click("FUNC_PROFILES")
        self.dialog = wait_for(lambda: [w for w in s.windows() if w != s.main_window()], 10,
                               "the profile manager")[0]
        row = s.accessible("check box", "Profile 3")
        raise NotImplementedError

    def run(self, test, s):
        s.click("CONTROL2_APPLY", "Profile.ini", self.dialog)


class LightingPreset(Operation):
    """A preset colour in the lighting panel, written to the keyboard at once."""

    name = "lighting change"

    def prepare(self, test, s):
        s.click("CONTROL_DengStaPic")
        s.accessible("push button", "Preset color 2")

    def run(self, test, s):
        import pyatspi  # noqa: F401
        s.accessible("push button", "Preset color 2").node.queryAction().doAction(0)


class FaultMatrixTest(e2e.TestCase):

    def start(self):
        """Keytune with the keyboard holding keys of its own (100 keys disabled in every
        profile), so that a write of the defaults changes every key map."""
        s = self.session(keytune=False)
        custom = fs.disabled_keys_file(s, s.dir / "home" / "custom.kpf")
        s.cli("import", custom)
        s.start_keytune()
        fs.settle_arrival(s)
        return s

    def run_case(self, operation, fault, message=None, apply_after=False, keyboard_gone=False):
        s = self.start()
        operation.prepare(self, s)
        fs.wait_quiet(s)
        before = fs.memories(s)
        if fault[0] == "disconnect-after":
            s.ctl(*fault)
        else:
            fs.fault(s, *fault)
        started = time.monotonic()
        operation.run(self, s)
        seen = None
        if message is not None:
            seen = fs.answer_message(s, "OK", 30, getattr(operation, "question", None))
            self.assertIn(fs.lang_text(message), seen)
        fs.wait_quiet(s)
        if message is None:
            self.assertTrue(fs.no_message_for(s, 0.5), fs.message_texts(s))
        self.assertIsNone(s.keytune.poll(), "Keytune ended")
        fs.window_responds(s)
        self.assertEqual(fs.apply_enabled(s), apply_after)
        after = fs.memories(s)
        fs.check_files(self, s)
        s.ctl("fault", "clear")
        operation.again(self, s)
        fs.wait_quiet(s)
        new = fs.memories(s)
        self.assertEqual(fs.torn(before, after, new), [])
        fs.check_files(self, s)
        print("\n  %s under %s: %.1f s, saw %r" % (operation.name, " ".join(fault),
                                                  fs.elapsed(started), seen))
        return s, before, after, new

    def test_apply_refused_by_the_keyboard(self):
        s, before, after, new = self.run_case(Apply(), ("status", "ff", "3", "command", "8"),
                                              message="KEYBOARD_WRITE_FAILED", apply_after=True)
        self.assertEqual(after["key map 0"], before["key map 0"])
        self.assertNotEqual(new["key map 0"], before["key map 0"])
        self.assertFalse(fs.apply_enabled(s))


if __name__ == "__main__":
    e2e.run_tests()
