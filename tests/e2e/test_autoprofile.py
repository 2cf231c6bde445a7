#!/usr/bin/python3
"""Automatic profiles in the running program, on an X server with a window manager
(openbox keeps the root's _NET_ACTIVE_WINDOW, as every EWMH one does): the focused
application switches the keyboard's profile through the same write as a profile
button, leaving it returns to the default, a title part narrows a rule, Keytune's
own window changes nothing, pending key edits hold a switch back (the tray says
so) and keytune-cli's edits take effect at once.
"""
import subprocess
import time
import xml.etree.ElementTree as ElementTree

import keytune_e2e as e2e
from keytune_e2e import CMD_WRITE_INFO, wait_for

KEY_A = "KEY_01E"
SERVICE = "io.github.keytune.Keytune"
PATH = "/io/github/keytune/Keytune/AutoProfiles"
INTERFACE = "io.github.keytune.AutoProfiles1"


class AutoProfileTest(e2e.TestCase):
    def start(self, rules):
        s = self.session(tray=True, keytune=False)
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=s.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(e2e.end_process, manager)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=s.env, capture_output=True,
            text=True).stdout, 10, "the window manager")
        folder = s.dir / "config" / "Keytune_Orvane"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "Keytune.ini").write_text("[AutoProfiles]\n" + rules)
        s.start_keytune()
        s.settle_arrival()
        s.wait_trace_quiet()
        return s

    def window(self, s, instance, title):
        """An application's window: xmessage named `instance` (its WM_CLASS instance)."""
        process = subprocess.Popen(["xmessage", "-name", instance, "-title", title, title],
                                   env=s.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(process.kill)
        found = []

        def mapped():
            out = s.xdotool("search", "--classname", "^%s$" % instance,
                            check=False)
            found[:] = out.split()
            return bool(found)
        wait_for(mapped, 10, "the window of " + instance)
        return int(found[0])

    def focus(self, s, window):
        # The request a pager or a taskbar sends; openbox sets the active window.
        s.xdotool("windowactivate", str(window))

    def profile(self, s):
        return int([line for line in s.cli("info").stdout.splitlines()
                    if line.startswith("profile: ")][0].split()[1])

    def switches(self, s, since):
        return len(s.requests(CMD_WRITE_INFO, since))

    def test_the_focused_application_chooses_the_profile_and_leaving_returns_to_the_default(self):
        s = self.start("Enabled=1\nDefault=0\nRule1=2|game\nRule2=1|editor|Draft\n")
        game = self.window(s, "game", "Level 1")
        editor = self.window(s, "editor", "Final copy")
        # The window manager focuses each new window: the editor's is the last.
        wait_for(lambda: self.profile(s) == 0, 10, "the default profile")
        s.wait_trace_quiet()

        before = len(s.trace())
        self.focus(s, game)
        wait_for(lambda: self.profile(s) == 2, 10, "the game's profile")
        s.wait_trace_quiet()
        self.assertEqual(self.switches(s, before), 1, "one profile write")
        self.assertTrue(s.accessible("check box", "Profile 3").checked)
        wait_for(lambda: "Chosen automatically for game" in " ".join(s.tray_tooltip()), 10,
                 "the tray tooltip to name the rule")

        # Keytune's own window leaves the game in charge.
        self.focus(s, s.main_window())
        e2e.holds_for(lambda: self.profile(s) == 2, 1.0)

        # The editor's rule asks for "Draft" in the title: the default applies.
        self.focus(s, editor)
        wait_for(lambda: self.profile(s) == 0, 10, "the default profile")
        self.focus(s, game)
        wait_for(lambda: self.profile(s) == 2, 10, "the game's profile again")

        # A switch by hand stays until the focus changes.
        s.click("FUNC_PROFILE2")
        wait_for(lambda: self.profile(s) == 1, 10, "the switch by hand")
        e2e.holds_for(lambda: self.profile(s) == 1, 1.0)

        # keytune-cli's edit takes effect at once: the game's rule goes, the
        # default is for everything now.
        s.cli("auto", "remove", "game")
        wait_for(lambda: self.profile(s) == 0, 10, "the default after the rule went")

    def test_pending_key_edits_hold_the_switch_back_until_they_are_applied(self):
        import key_dialog_support as kd
        s = self.start("Enabled=1\nDefault=0\nRule1=1|game\n")
        game = self.window(s, "game", "Level 1")
        other = self.window(s, "other", "Notes")
        dialog = kd.open_dialog(s, KEY_A)
        kd.click(s, dialog, "CONTROL_MEDIA")
        kd.click(s, dialog, "CONTROL_OK")
        kd.wait_dialog_closed(s)

        # The edit waits for Apply; the game's window takes the focus meanwhile.
        self.focus(s, other)
        self.focus(s, game)
        wait_for(lambda: "key edits" in " ".join(s.tray_tooltip()), 10, "the tray to say it waits")
        self.assertEqual(self.profile(s), 0)
        s.click("CONTROL2_APPLY")
        wait_for(lambda: self.profile(s) == 1, 15, "the switch once the edits were applied")

    def test_the_menus_dialog_shows_the_rules_and_its_changes_act_at_once(self):
        s = self.start("Enabled=1\nDefault=0\nRule1=2|game\n")
        game = self.window(s, "game", "Level 1")
        self.window(s, "other", "Notes")
        wait_for(lambda: self.profile(s) == 0, 10, "the default profile")

        s.xdotool("windowactivate", str(s.main_window()))
        s.click("CONTROL_MENU")
        # Profiles, Import, Export, Read the keyboard again, Automatic profiles.
        time.sleep(0.5)
        s.xdotool("key", "Down", "Down", "Down", "Down", "Down", "Return")
        switch = s.accessible("check box", "Switch profiles automatically")
        self.assertTrue(switch.checked)
        self.assertEqual(s.accessible("label", "Watching the focused window: X11").name,
                         "Watching the focused window: X11")
        # Switched off: the game's window no longer chooses a profile. The
        # click is placed in the dialog's own window (a frameless window
        # learns late where the window manager put it, so the screen
        # position the accessibility tree gives may still be the old one).
        from gi.repository import Atspi
        dialog = wait_for(lambda: s.xdotool("search", "--onlyvisible", "--name",
                                            "^Automatic profiles$", check=False).split(),
                          10, "the dialog's window")[0]
        inside = Atspi.Component.get_position(switch.node, Atspi.CoordType.WINDOW)
        s.xdotool("mousemove", "--window", dialog, "--sync", str(inside.x + 6),
                  str(inside.y + 6), "click", "1")
        wait_for(lambda: not switch.checked, 5, "the switch to go off")
        s.xdotool("key", "Return")  # the dialog's OK
        wait_for(lambda: "enabled\t0" in s.cli("auto", "list").stdout, 10, "the stored rules")
        self.focus(s, game)
        e2e.holds_for(lambda: self.profile(s) == 0, 1.0)

    def test_rules_are_managed_over_the_session_bus_and_act_at_once(self):
        import dbus
        s = self.start("Enabled=0\n")
        game = self.window(s, "game", "Level 1")
        other = self.window(s, "other", "Notes")
        wait_for(lambda: dbus.SessionBus().name_has_owner(SERVICE), 20, "Keytune's bus name")
        rules = dbus.Interface(dbus.SessionBus().get_object(SERVICE, PATH), INTERFACE)
        props = dbus.Interface(dbus.SessionBus().get_object(SERVICE, PATH),
                               "org.freedesktop.DBus.Properties")

        rules.AddRule("Game", 2, "")
        rules.AddRule("other", 1, "Draft")
        rules.SetDefaultProfile(0)
        rules.SetEnabled(True)
        self.assertEqual(props.Get(INTERFACE, "Watcher"), "x11")
        self.assertEqual([(str(r["application"]), int(r["profile"]), str(r["title"]))
                          for r in props.Get(INTERFACE, "Rules")],
                         [("Game", 2, ""), ("other", 1, "Draft")])
        self.assertEqual(s.cli("auto", "list").stdout,
                         "enabled\t1\ndefault\t0\nrule\tGame\t2\t\nrule\tother\t1\tDraft\n")
        self.focus(s, game)
        wait_for(lambda: self.profile(s) == 2, 10, "the game's profile")
        self.focus(s, other)
        wait_for(lambda: self.profile(s) == 0, 10, "the default profile")

        def error_of(call, *args):
            try:
                call(*args)
            except dbus.exceptions.DBusException as error:
                return error.get_dbus_name()
        for call, args, error in [(rules.AddRule, ("a|b", 1, ""), "InvalidArgument"),
                                  (rules.AddRule, ("game", 3, ""), "InvalidArgument"),
                                  (rules.SetDefaultProfile, (7,), "InvalidArgument"),
                                  (rules.RemoveRules, ("nothing",), "NoSuchRule"),
                                  (rules.RemoveRule, ("other", ""), "NoSuchRule")]:
            self.assertEqual(error_of(call, *args), INTERFACE + ".Error." + error, (call, args))
        rules.RemoveRules("game")
        self.assertEqual(len(props.Get(INTERFACE, "Rules")), 1)

        # What the running object offers is what the installed description says.
        running = ElementTree.fromstring(str(dbus.Interface(
            dbus.SessionBus().get_object(SERVICE, PATH),
            "org.freedesktop.DBus.Introspectable").Introspect()))
        described = ElementTree.parse(
            e2e.HERE.parent.parent / "data" / (INTERFACE + ".xml")).getroot()

        self.assertEqual(e2e.bus_interface_members(running, INTERFACE),
                         e2e.bus_interface_members(described, INTERFACE))

if __name__ == "__main__":
    e2e.run_tests()
