#!/usr/bin/python3
"""Keytune's session-bus interface, io.github.keytune.Keytune1, against keytune-vkbd.

A call does what the window's own control does (the trace shows the same frames),
the window and the tray follow, bad arguments and a missing keyboard give named
errors, the keyboard's notifications reach PropertiesChanged, and a call with no
Keytune running starts one in the tray (bus activation).
"""
import os
import subprocess
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import keytune_e2e as e2e
from keytune_e2e import CMD_READ_PARAMS, wait_for

SERVICE = "io.github.keytune.Keytune"
PATH = "/io/github/keytune/Keytune"
INTERFACE = "io.github.keytune.Keytune1"
ERROR = INTERFACE + ".Error."
DATA = e2e.HERE.parent.parent / "data"
KEY_A, KEY_S = "KEY_01E", "KEY_01F"


def bus_interface(bus=None):
    import dbus
    bus = bus or dbus.SessionBus()
    return dbus.Interface(bus.get_object(SERVICE, PATH), INTERFACE), bus


def properties():
    import dbus
    _, bus = bus_interface()
    props = dbus.Interface(bus.get_object(SERVICE, PATH), "org.freedesktop.DBus.Properties")
    return {str(k): v for k, v in props.GetAll(INTERFACE).items()}


def error_of(call, *args):
    """The D-Bus error name a call ends with, or None when it succeeds."""
    import dbus
    try:
        call(*args)
        return None
    except dbus.exceptions.DBusException as error:
        return error.get_dbus_name()


def wait_service(timeout=20):
    import dbus

    def owned():
        return dbus.SessionBus().name_has_owner(SERVICE)
    wait_for(owned, timeout, "Keytune to own its bus name")


class PropertyMonitor:
    """dbus-monitor watching Keytune's PropertiesChanged signals."""

    def __init__(self, folder, env=None):
        self.log = Path(folder) / "monitor.log"
        with self.log.open("w") as output:
            self.process = subprocess.Popen(
                ["dbus-monitor", "--session",
                 "type='signal',interface='org.freedesktop.DBus.Properties',"
                 "member='PropertiesChanged',path='%s'" % PATH],
                stdout=output, stderr=subprocess.STDOUT, env=env)
        wait_for(lambda: "NameAcquired" in self.log.read_text() or
                 self.log.stat().st_size > 0, 10, "dbus-monitor to listen")

    def seen(self, name):
        return '"%s"' % name in self.log.read_text()

    def close(self):
        self.process.terminate()
        self.process.wait(5)


class BusTest(e2e.TestCase):

    def start(self, **options):
        s = self.session(**options)
        s.settle_arrival()
        wait_service()
        return s

    def monitor(self, s):
        monitor = PropertyMonitor(s.dir)
        self.addCleanup(monitor.close)
        return monitor

    def requests_of(self, s, action):
        """The requests an action sends, as comparable tuples."""
        s.wait_trace_quiet()
        before = len(s.trace())
        action()
        frames = s.wait_trace_quiet()
        return [(f.command, f.offset, bytes(f.payload)) for f in frames[before:] if f.request]

    def test_a_shortcut_switches_the_profile_as_the_button_does_and_the_window_follows(self):
        s = self.start(tray=True)
        monitor = self.monitor(s)
        by_click = self.requests_of(s, lambda: s.click("FUNC_PROFILE2"))
        self.assertTrue(by_click)
        wait_for(lambda: properties()["CurrentProfile"] == 1, 10, "CurrentProfile to follow")
        self.requests_of(s, lambda: s.click("FUNC_PROFILE1"))
        wait_for(lambda: properties()["CurrentProfile"] == 0, 10, "the way back")

        # The call a desktop shortcut makes.
        def shortcut():
            subprocess.run(["gdbus", "call", "--session", "--dest", SERVICE, "--object-path",
                            PATH, "--method", INTERFACE + ".SwitchProfile", "1"],
                           check=True, capture_output=True, timeout=30)
        self.assertEqual(self.requests_of(s, shortcut), by_click)
        self.assertTrue(s.accessible("check box", "Profile 2").checked)
        self.assertFalse(s.accessible("check box", "Profile 1").checked)
        wait_for(lambda: s.tray_tooltip()[0].endswith("Profile 2"), 10, "the tray tooltip")
        self.assertEqual(properties()["CurrentProfile"], 1)
        self.assertIn("profile: 1", s.cli("info").stdout.splitlines())
        wait_for(lambda: monitor.seen("CurrentProfile"), 10, "PropertiesChanged")

    def test_lighting_report_rate_and_profile_files_reach_the_keyboard(self):
        s = self.start()
        keytune, _ = bus_interface()
        keytune.SetLighting({"mode": 11, "brightness": 2, "speed": 4, "direction": "left",
                             "colour": "#ff8000", "multicolour": False})
        props = properties()
        self.assertEqual((props["LightingMode"], props["Brightness"], props["Speed"],
                          props["Direction"], props["Colour"], props["MultiColour"]),
                         (11, 2, 4, "left", "#ff8000", False))
        shown = s.cli("lighting").stdout
        for line in ("mode: 11", "brightness: 2", "(slider 4)", "direction: left",
                     "colour: 255,128,0", "multicolour: off"):
            self.assertIn(line, shown)

        # Another profile's lighting; the current one's stays as it was.
        keytune.SetLighting({"profile": 2, "mode": 3})
        self.assertIn("mode: 3", s.cli("--profile", "2", "lighting").stdout)
        self.assertEqual(properties()["LightingMode"], 11)

        keytune.SetReportRate(3)
        self.assertTrue(s.accessible("check box", "Report rate 4").checked)
        self.assertEqual(properties()["ReportRate"], 3)
        self.assertIn("report-rate: 3", s.cli("lighting").stdout)

        exported = s.dir / "exported.prf"
        keytune.ExportProfileFile(str(exported))
        self.assertTrue(exported.stat().st_size > 0)
        s.clear_trace()
        keytune.ImportProfileFile(str(exported))
        self.assertTrue(s.requests(e2e.CMD_WRITE_KEYMAP), "the import wrote no key map")

    def test_bad_arguments_pending_edits_and_no_keyboard_give_named_errors(self):
        s = self.start()
        keytune, _ = bus_interface()
        exported = s.dir / "folder"
        exported.mkdir()
        for call, args in [
                (keytune.SwitchProfile, (3,)),
                (keytune.SwitchProfileWithOptions, (0, {"discard": True})),
                (keytune.SetLighting, ({"speed": 6},)),
                (keytune.SetLighting, ({"colour": "#12345"},)),
                (keytune.SetLighting, ({"sparkle": 1},)),
                (keytune.SetReportRate, (4,)),
                (keytune.ImportProfileFile, ("relative.prf",)),
                (keytune.ImportProfileFile, (str(s.dir / "missing.prf"),)),
                (keytune.ExportProfileFile, (str(exported),)),
                (keytune.ExportProfileFile, (str(s.dir / "no" / "such.prf"),))]:
            self.assertEqual(error_of(call, *args), ERROR + "InvalidArgument", (call, args))
        self.assertFalse(s.requests(e2e.CMD_WRITE_INFO), "a refused call wrote")

        # A key edit not applied yet: Apply writes it; a switch would drop it.
        import key_dialog_support as kd

        def edit_a_key(key):
            dialog = kd.open_dialog(s, key)
            kd.click(s, dialog, "CONTROL_MEDIA")
            kd.click(s, dialog, "CONTROL_OK")
            kd.wait_dialog_closed(s)
            wait_for(lambda: properties()["PendingChanges"], 10, "the edit to be pending")
        edit_a_key(KEY_A)
        s.clear_trace()
        keytune.Apply()
        self.assertFalse(properties()["PendingChanges"])
        self.assertTrue(s.requests(e2e.CMD_WRITE_KEYMAP), "Apply wrote no key map")
        self.assertIn("key map 0: 1 of 126 positions differ", s.dump())

        edit_a_key(KEY_S)
        self.assertEqual(error_of(keytune.SwitchProfile, 1), ERROR + "PendingChanges")
        self.assertEqual(error_of(keytune.Quit), ERROR + "PendingChanges")
        self.assertEqual(properties()["CurrentProfile"], 0)
        keytune.SwitchProfileWithOptions(1, {"discard-pending-changes": True})
        props = properties()
        self.assertEqual((props["CurrentProfile"], props["PendingChanges"]), (1, False))

        s.stop_vkbd()
        wait_for(lambda: not properties()["Connected"], 15, "the keyboard to be gone")
        self.assertEqual(properties()["CurrentProfile"], -1)
        self.assertEqual(error_of(keytune.SwitchProfile, 0), ERROR + "NoKeyboard")
        self.assertEqual(error_of(keytune.SetReportRate, 1), ERROR + "NoKeyboard")

    def test_the_keyboards_notifications_change_the_properties(self):
        s = self.start()
        monitor = self.monitor(s)
        s.ctl("layer")
        wait_for(lambda: properties()["GKeyLayer"] == 1, 10, "the layer")
        wait_for(lambda: monitor.seen("GKeyLayer"), 10, "PropertiesChanged for the layer")
        s.ctl("lighting", "5")
        wait_for(lambda: properties()["LightingMode"] == 5, 10, "the lighting mode")
        wait_for(lambda: monitor.seen("LightingMode"), 10, "PropertiesChanged for the mode")

    def test_a_command_line_import_and_a_window_write_take_turns_on_one_wire(self):
        s = self.start()
        profile = s.dir / "defaults.prf"
        s.cli("new", profile)
        s.clear_trace()
        # The command goes through the running Keytune: with the virtual
        # keyboard's socket gone (Keytune keeps its connection) it still
        # reaches the keyboard.
        socket = Path(s.env["KEYTUNE_VKBD_SOCKET"])
        socket.rename(socket.with_name("moved.sock"))
        command = subprocess.Popen([str(e2e.CLI), "import", str(profile)], env=s.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        s.click("FUNC_REPORT3")
        out, err = command.communicate(timeout=60)
        self.assertEqual(command.returncode, 0, err)

        # A click that came while the window was following the import (it
        # takes no input while it reads or writes) was dropped and shows
        # nothing: click again until the window takes it.
        def taken():
            if s.accessible("check box", "Report rate 3").checked:
                return True
            s.click("FUNC_REPORT3")
            return False
        wait_for(taken, 20, "the window to take the click")
        wait_for(lambda: "report-rate: 2" in s.cli("lighting").stdout, 20, "the window's write")

        # One operation after the other: no lighting write inside the import's
        # transfer, whichever came first.
        frames = [f for f in s.wait_trace_quiet() if f.request]
        commands = [f.command for f in frames]
        first_map = commands.index(e2e.CMD_WRITE_KEYMAP)
        last_map = len(commands) - 1 - commands[::-1].index(e2e.CMD_WRITE_KEYMAP)
        begin = max(i for i in range(first_map) if commands[i] == e2e.CMD_BEGIN)
        end = min(i for i in range(last_map, len(commands)) if commands[i] == e2e.CMD_END)
        self.assertNotIn(e2e.CMD_WRITE_PARAMS, commands[begin:end], commands)
        self.assertIn(e2e.CMD_WRITE_PARAMS, commands, "the window's write is missing")
        self.assertEqual(s.cli("check").returncode, 0)

    def test_introspection_matches_the_installed_interface_description(self):
        self.start()
        import dbus
        _, bus = bus_interface()
        running = ElementTree.fromstring(str(dbus.Interface(
            bus.get_object(SERVICE, PATH), "org.freedesktop.DBus.Introspectable").Introspect()))
        described = ElementTree.parse(DATA / "io.github.keytune.Keytune1.xml").getroot()

        self.assertEqual(e2e.bus_interface_members(running, INTERFACE),
                         e2e.bus_interface_members(described, INTERFACE))
    def test_a_call_with_no_keytune_running_starts_one_in_the_tray(self):
        s = self.session(keytune=False)
        services = s.dir / "services"
        services.mkdir()
        template = (DATA / "io.github.keytune.Keytune.service.in").read_text()
        (services / (SERVICE + ".service")).write_text(
            template.replace("@CMAKE_INSTALL_PREFIX@/bin/keytune", str(e2e.KEYTUNE)))
        config = s.dir / "bus.conf"
        config.write_text("<busconfig><include>/usr/share/dbus-1/session.conf</include>"
                          "<servicedir>%s</servicedir></busconfig>" % services)
        # The bus starts Keytune with its own environment: this session's, with
        # the address of this bus rather than the test's.
        env = {k: v for k, v in s.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        daemon = subprocess.Popen(["dbus-daemon", "--config-file", str(config), "--nofork",
                                   "--print-address=1"], env=env, stdout=subprocess.PIPE,
                                  text=True)
        self.addCleanup(daemon.stdout.close)
        self.addCleanup(daemon.wait, 5)
        self.addCleanup(daemon.terminate)
        address = daemon.stdout.readline().strip()
        import dbus
        bus = dbus.bus.BusConnection(address)
        # A slow keyboard: the call that starts Keytune arrives while it reads
        # the keyboard, and is answered once the reading is done.
        s.ctl("fault", "delay", "20")
        keytune, _ = bus_interface(bus)
        keytune.SwitchProfile(2, timeout=30)
        self.assertIn("profile: 2", s.cli("info").stdout.splitlines())
        self.assertTrue(s.requests(CMD_READ_PARAMS), "the started Keytune read nothing")
        s.ctl("fault", "clear")
        pid = int(dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                 "org.freedesktop.DBus").GetConnectionUnixProcessID(SERVICE))
        self.assertEqual(s.windows(pid), [], "the started Keytune showed its window")
        keytune.ShowWindow()
        wait_for(lambda: s.windows(pid), 10, "ShowWindow to show the window")
        keytune.Quit()
        wait_for(lambda: not bus.name_has_owner(SERVICE), 15, "Keytune to end")


if __name__ == "__main__":
    e2e.run_tests()
