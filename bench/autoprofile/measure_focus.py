#!/usr/bin/python3
"""Figures of the focus watchers on each desktop run headless (the desktops of
tests/desktops/sessions.py): how long after a focus change the FocusWatcher
reports it, and how often its process wakes while nothing changes.

    python3 bench/autoprofile/measure_focus.py [--build build] [--runs 20] [--idle 30] [x11 sway kwin gnome]

For each desktop: two test windows focused in turn, `--runs` times, and for
each change
  - from the command:  from just before the focus command is sent (xdotool,
    swaymsg, a one-shot KWin script, the test Shell extension's D-Bus method)
    to focus-watch-probe's report; includes starting that command;
  - from the window:   from the moment the newly focused window hears of its
    focus (QWindow::activeChanged) to the report; negative when the watcher
    heard first;
then the context switches of the probe's process (all its threads, voluntary
and not, from /proc) over `--idle` seconds in which nothing changes.
Prints median and range; never fails on a figure.
"""

import argparse
import glob
import json
import os
import queue
import statistics
import sys
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktops"))
import sessions  # noqa: E402


def reader(stream, into):
    for line in stream:
        into.put((time.monotonic_ns(), line.strip()))


def active_times(stream, shown, active):
    """Reads a test window's lines: "shown" once, then "active NS" at each focus."""
    for line in stream:
        if line.startswith("active "):
            active.append(int(line.split()[1]))
        elif line.strip() == "shown":
            shown.set()


def open_test_window(session, app_id):
    """A test window inside `session`, shown; returns the list its focus
    times (CLOCK_MONOTONIC ns) are added to as they come."""
    window_path = os.path.join(sessions.BUILD, "tests", "autoprofile", "focus-test-window")
    window = session.spawn([window_path, app_id, app_id])
    shown, active = threading.Event(), []
    threading.Thread(target=active_times, args=(window.stdout, shown, active), daemon=True).start()
    if not shown.wait(30):
        window.terminate()
        raise RuntimeError(f"the test window {app_id} did not show")
    return active


def heard_of_focus(active, since, timeout=2.0):
    """When the window heard of its focus after `since` (ns); None when it
    did not within `timeout` (Qt on X11 may not tell a window activated by
    _NET_ACTIVE_WINDOW alone)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if active and active[-1] > since:
            return active[-1]
        time.sleep(0.005)
    return None


def context_switches(pid):
    """Each thread's context switches (voluntary and not), by thread id."""
    counts = {}
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                counts[status.split("/")[4]] = sum(
                    int(line.split()[1]) for line in f
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except OSError:
            pass
    return counts


def idle_wakeups(pid, seconds):
    """The process's context switches over `seconds` in which nothing
    changes, and how many of its threads ended meanwhile (their switches in
    that time are lost with them)."""
    before = context_switches(pid)
    time.sleep(seconds)
    after = context_switches(pid)
    switches = sum(count - before.get(thread, 0) for thread, count in after.items())
    return switches, len(set(before) - set(after))


def wakeup_figure(seconds, wakeups, whose):
    switches, ended = wakeups
    ending = f", {ended} of its threads ended meanwhile" if ended else ""
    return f"idle {seconds:.0f} s: {switches} context switches of {whose}{ending}"


def until(lines, matches, timeout=5.0):
    end = time.monotonic() + timeout
    while True:
        _, line = lines.get(timeout=max(0.001, end - time.monotonic()))
        if matches(line):
            return line


def measure(kind, runs, idle):
    probe_path = os.path.join(sessions.BUILD, "tests", "autoprofile", "focus-watch-probe")
    script = os.path.join(sessions.BUILD, "Keytune", "kwin", "keytune-focus.js")
    ids = ("keytune.bench.one", "keytune.bench.two")
    with sessions.start(kind) as session:
        windows = {app_id: open_test_window(session, app_id) for app_id in ids}
        # The second window has the focus before the first change (a window
        # manager may leave a new window unfocused).
        session.focus(ids[1])
        sessions.wait_for(lambda: windows[ids[1]], 10, f"{ids[1]} to hear of its focus")
        probe = session.spawn([probe_path, "--own-name", "--kwin-script", script])
        reports = queue.Queue()
        threading.Thread(target=reader, args=(probe.stdout, reports), daemon=True).start()
        started = json.loads(until(reports, lambda line: '"started"' in line, 30))
        from_command, from_window = [], []
        for run in range(runs + 1):
            app_id = ids[run % 2]
            sent = time.monotonic_ns()
            session.focus(app_id)
            report = json.loads(until(reports, lambda line: f'"appId":"{app_id}"' in line and
                                      json.loads(line)["ns"] > sent))
            heard = heard_of_focus(windows[app_id], sent)
            if run == 0:
                continue  # the first change warms the desktop up
            from_command.append((report["ns"] - sent) / 1e6)
            if heard:
                from_window.append((report["ns"] - heard) / 1e6)
        time.sleep(1)
        wakeups = idle_wakeups(probe.pid, idle)
    return started["watcher"], from_command, from_window, wakeups


def figure(values):
    if not values:
        return "none (the windows did not hear of their focus)"
    return f"median {statistics.median(values):7.2f} ms  range {min(values):7.2f} .. {max(values):7.2f} ms"


def parse_arguments(doc):
    """The command line both measurements take; sets the build tree."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--build", default=sessions.BUILD)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--idle", type=float, default=30)
    parser.add_argument("kinds", nargs="*", default=["x11", "sway", "kwin", "gnome"])
    args = parser.parse_args()
    sessions.BUILD = args.build
    return args


def installed(kinds):
    """The desktops of `kinds` that are installed; says which are not."""
    for kind in kinds:
        if sessions.available(kind):
            yield kind
        else:
            print(f"{kind:6} not installed: {' '.join(sessions.PROGRAMS[kind])}")


def main():
    args = parse_arguments(__doc__)
    for kind in installed(args.kinds):
        watcher, from_command, from_window, wakeups = measure(kind, args.runs, args.idle)
        print(f"{kind:6} {watcher:10} focus -> report, {args.runs} changes")
        print(f"{'':17} from the command: {figure(from_command)}")
        print(f"{'':17} from the window:  {figure(from_window)}")
        print(" " * 18 + wakeup_figure(args.idle, wakeups, "the watcher's process"))


if __name__ == "__main__":
    main()
