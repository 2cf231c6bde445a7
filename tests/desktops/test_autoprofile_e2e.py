#!/usr/bin/python3
"""Automatic profiles end to end on the Wayland desktops, run headless: the
real Keytune (on the virtual keyboard, whose trace shows every write) inside
sway, KWin or GNOME Shell, with rules in its settings file, and test windows
with known app_ids focused in turn: the game's window brings the one profile
write to its rule's profile, another application the default back, and a
rule with a title part applies only to windows whose title has it.

(X11, and pending key edits holding a switch back, are in
tests/e2e/test_autoprofile.py.)

    KEYTUNE_BUILD_DIR=build python3 tests/desktops/test_autoprofile_e2e.py SwayAutoProfile

SwayAutoProfile runs in ctest; KWinAutoProfile and GnomeAutoProfile in
scripts/test-desktops. A class whose desktop is not installed is skipped.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
import sessions  # noqa: E402
from test_focus_watch import BUILD, DesktopFocusWatch  # noqa: E402

os.environ.setdefault("KEYTUNE_E2E_STAGE", os.path.join(BUILD, "Keytune"))
import keytune_e2e as e2e  # noqa: E402
from keytune_e2e import CMD_READ_PARAMS, CMD_WRITE_INFO, wait_for  # noqa: E402

GAME, EDITOR, NOTES = "keytune.test.game", "keytune.test.editor", "keytune.test.notes"
RULES = ("Enabled=1\nDefault=0\n"
         f"Rule1=2|{GAME}\n"
         f"Rule2=1|{NOTES}|Draft\n"
         f"Rule3=1|{EDITOR}|Draft\n")


def start_keytune_inside(desktop, s, rules):
    """Starts Keytune of the end-to-end session `s` inside `desktop` with
    `rules` in its settings file; returns once it has read the keyboard."""
    s.env.update(desktop.joining_env(), QT_QPA_PLATFORM="offscreen")
    folder = s.config_dir / "Keytune_Orvane"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "Keytune.ini").write_text("[AutoProfiles]\n" + rules)
    s.start_keytune()
    # The arrival's reads end with the lighting.
    wait_for(lambda: s.requests(CMD_READ_PARAMS), 20, "the arrival's lighting read")
    s.wait_trace_quiet()


class DesktopAutoProfile:
    kind = None

    @classmethod
    def setUpClass(cls):
        if not sessions.available(cls.kind):
            raise unittest.SkipTest(f"{cls.kind}: {' '.join(sessions.PROGRAMS[cls.kind])} not installed")
        if not e2e.KEYTUNE.exists():
            raise unittest.SkipTest(f"no staged program at {e2e.STAGE} (build first)")

    def setUp(self):
        self.session = self.desktop = sessions.start(self.kind).__enter__()
        self.addCleanup(self.desktop.stop)
        # The virtual keyboard with its trace, in a world of its own (its X
        # server is not used: Keytune's window is offscreen).
        self.s = e2e.Session(keytune=False, accessibility=False).start()
        self.addCleanup(self.s.close)

    window = DesktopFocusWatch.window

    def start_keytune(self):
        """Keytune inside the desktop, its window offscreen."""
        start_keytune_inside(self.desktop, self.s, RULES)

    def profile(self):
        return int([line for line in self.s.cli("info").stdout.splitlines()
                    if line.startswith("profile: ")][0].split()[1])

    def switch_for(self, app_id, profile):
        """Focuses app_id's window; the keyboard ends on `profile` after one
        profile write (none when it is there already)."""
        before = len(self.s.trace())
        was = self.profile()
        self.desktop.focus(app_id)
        wait_for(lambda: self.profile() == profile, 10, f"profile {profile} for {app_id}")
        self.s.wait_trace_quiet()
        self.assertEqual(len(self.s.requests(CMD_WRITE_INFO, before)), 0 if was == profile else 1,
                         f"profile writes for {app_id}")

    def test_the_focused_application_chooses_the_profile(self):
        self.window(GAME, "Level 1")
        self.window(EDITOR, "Final copy")
        self.window(NOTES, "Draft 3")
        self.desktop.focus(EDITOR)
        self.start_keytune()
        self.assertEqual(self.profile(), 0)
        self.switch_for(GAME, 2)
        # The editor's rule asks for "Draft" in the title: the default applies.
        self.switch_for(EDITOR, 0)
        self.switch_for(NOTES, 1)
        self.switch_for(GAME, 2)
        # Nothing more is written while the focus stays.
        before = len(self.s.trace())
        e2e.holds_for(lambda: self.profile() == 2, 1.0)
        self.assertEqual(self.s.requests(CMD_WRITE_INFO, before), [])


class SwayAutoProfile(DesktopAutoProfile, unittest.TestCase):
    kind = "sway"


class KWinAutoProfile(DesktopAutoProfile, unittest.TestCase):
    kind = "kwin"


class GnomeAutoProfile(DesktopAutoProfile, unittest.TestCase):
    kind = "gnome"


if __name__ == "__main__":
    unittest.main(verbosity=2)
