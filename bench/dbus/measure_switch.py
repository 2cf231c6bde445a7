#!/usr/bin/python3
"""A profile switch's round trip: through Keytune's session-bus interface against
keytune-cli, median and range of N runs each, against keytune-vkbd.

    bench/dbus/measure_switch.py [--runs 20] [--stage build/Keytune]

Measured, each as a whole:
  - bus call, in process: one SwitchProfile call on an open connection (what a
    script or a desktop component holding the bus pays);
  - gdbus call: the process a desktop shortcut runs;
  - keytune-cli set-profile while Keytune runs (its requests go through Keytune);
  - keytune-cli set-profile with no Keytune running (it opens the keyboard itself).
Each alternates between profiles 1 and 2 so that every call really switches.
Run it under dbus-run-session when no session bus is there:
    dbus-run-session -- /usr/bin/python3 bench/dbus/measure_switch.py
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SERVICE = "io.github.keytune.Keytune"
PATH = "/io/github/keytune/Keytune"
INTERFACE = "io.github.keytune.Keytune1"


def timed(runs, action):
    times = []
    for i in range(runs):
        start = time.perf_counter()
        action(1 + i % 2)
        times.append((time.perf_counter() - start) * 1000)
    return times


def report(name, times):
    print("%-46s median %7.2f ms  range %7.2f .. %7.2f ms  (%d runs)" % (
        name, statistics.median(times), min(times), max(times), len(times)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--stage", default=str(Path(__file__).resolve().parents[2] /
                                               "build" / "Keytune"))
    args = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        sys.exit("no session bus: run under dbus-run-session")
    stage = Path(args.stage)
    folder = Path(tempfile.mkdtemp(prefix="keytune-switch-"))
    env = dict(os.environ, KEYTUNE_HIDRAW="0", QT_QPA_PLATFORM="offscreen",
               XDG_RUNTIME_DIR=str(folder), XDG_CONFIG_HOME=str(folder / "config"),
               XDG_DATA_HOME=str(folder / "data"),
               KEYTUNE_VKBD_SOCKET=str(folder / "keytune-vkbd.sock"))
    vkbd = subprocess.Popen([str(stage / "keytune-vkbd")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cli = [str(stage / "keytune-cli"), "set-profile"]
    try:
        while not (folder / "keytune-vkbd.sock").exists():
            time.sleep(0.05)
        report("keytune-cli set-profile, no Keytune running", timed(
            args.runs, lambda p: subprocess.run(cli + [str(p)], env=env, check=True,
                                                stdout=subprocess.DEVNULL)))

        keytune = subprocess.Popen([str(stage / "keytune"), "--start"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        import dbus
        bus = dbus.SessionBus()
        while not bus.name_has_owner(SERVICE):
            time.sleep(0.05)
        props = dbus.Interface(bus.get_object(SERVICE, PATH), "org.freedesktop.DBus.Properties")
        while not props.Get(INTERFACE, "Connected"):
            time.sleep(0.05)
        time.sleep(1)  # the arrival's reads
        proxy = dbus.Interface(bus.get_object(SERVICE, PATH), INTERFACE)
        report("bus call SwitchProfile, in process", timed(
            args.runs, lambda p: proxy.SwitchProfile(p)))
        report("gdbus call SwitchProfile", timed(
            args.runs, lambda p: subprocess.run(
                ["gdbus", "call", "--session", "--dest", SERVICE, "--object-path", PATH,
                 "--method", INTERFACE + ".SwitchProfile", str(p)], env=env, check=True,
                stdout=subprocess.DEVNULL)))
        report("keytune-cli set-profile, through Keytune", timed(
            args.runs, lambda p: subprocess.run(cli + [str(p)], env=env, check=True,
                                                stdout=subprocess.DEVNULL)))
        proxy.Quit()
        keytune.wait(10)
    finally:
        vkbd.terminate()
        vkbd.wait(5)


if __name__ == "__main__":
    main()
