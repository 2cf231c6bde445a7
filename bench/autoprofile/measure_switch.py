#!/usr/bin/python3
"""Figures of automatic profiles end to end on each desktop run headless: the
real Keytune (window offscreen) on the virtual keyboard inside the desktop,
with a rule for one of two test windows and a default profile for the other;
the two focused in turn, and for each change the time from the focus to the
profile write on the virtual keyboard's trace (the write's request frame),
then the context switches of Keytune's process over idle seconds.

    python3 bench/autoprofile/measure_switch.py [--build build] [--runs 20] [--idle 30] [x11 sway kwin gnome]

The time includes the 50 ms a focus is left to settle before Keytune acts
(window managers pass through "nothing focused" between two windows). "From
the window" starts when the newly focused window hears of its focus; "from
the command" when the focus command is sent. The trace is read every
millisecond. Prints median and range; never fails on a figure.
"""

import os
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktops"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import sessions  # noqa: E402
from measure_focus import (figure, heard_of_focus, idle_wakeups, installed,  # noqa: E402
                           open_test_window, parse_arguments, wakeup_figure)

GAME, OTHER = "keytune.bench.game", "keytune.bench.other"


def write_seen_after(trace_path, offset, timeout=5.0):
    """Reads the trace from `offset` every millisecond until a profile write's
    request appears; returns (the moment it was seen, the new offset)."""
    end = time.monotonic() + timeout
    pending = ""
    while time.monotonic() < end:
        with open(trace_path) as f:
            f.seek(offset)
            chunk = f.read()
        seen = time.monotonic_ns()
        offset += len(chunk.encode())
        pending += chunk
        lines = pending.split("\n")
        pending = lines.pop()
        for line in lines:
            # "> " then 64 bytes in hex; the command is the fourth byte.
            if line.startswith(">") and len(bytes.fromhex(line[2:])) == 64 and bytes.fromhex(line[2:])[3] == 4:
                return seen, offset
        time.sleep(0.001)
    raise TimeoutError("no profile write on the trace")


def measure(kind, runs, idle):
    import keytune_e2e as e2e
    from test_autoprofile_e2e import start_keytune_inside
    with sessions.start(kind) as desktop:
        windows = {app_id: open_test_window(desktop, app_id) for app_id in (GAME, OTHER)}
        desktop.focus(OTHER)
        sessions.wait_for(lambda: windows[OTHER], 10, f"{OTHER} to hear of its focus")
        s = e2e.Session(keytune=False, accessibility=False).start()
        try:
            start_keytune_inside(desktop, s, f"Enabled=1\nDefault=0\nRule1=2|{GAME}\n")
            from_command, from_window, missed = [], [], 0
            for run in range(runs + 1):
                app_id = (GAME, OTHER)[run % 2]
                offset = os.path.getsize(s.trace_path)
                sent = time.monotonic_ns()
                desktop.focus(app_id)
                try:
                    written, _ = write_seen_after(s.trace_path, offset)
                except TimeoutError:
                    missed += 1
                    continue
                heard = heard_of_focus(windows[app_id], sent)
                s.wait_trace_quiet()
                if run == 0:
                    continue
                from_command.append((written - sent) / 1e6)
                if heard:
                    from_window.append((written - heard) / 1e6)
            time.sleep(1)
            wakeups = idle_wakeups(s.keytune.pid, idle)
        finally:
            s.close()
    return from_command, from_window, missed, wakeups


def main():
    args = parse_arguments(__doc__)
    os.environ["KEYTUNE_E2E_STAGE"] = os.path.join(args.build, "Keytune")
    os.environ["KEYTUNE_HIDRAW"] = "0"
    for kind in installed(args.kinds):
        from_command, from_window, missed, wakeups = measure(kind, args.runs, args.idle)
        print(f"{kind:6} focus -> profile write on the trace, {args.runs} changes"
              f"{f', {missed} without a write within 5 s' if missed else ''}")
        print(f"{'':6} from the command: {figure(from_command)}")
        print(f"{'':6} from the window:  {figure(from_window)}")
        print(" " * 7 + wakeup_figure(args.idle, wakeups, "Keytune's process"))


if __name__ == "__main__":
    main()
