#!/usr/bin/python3
"""Figures of the real Keytune under Xvfb with keytune-vkbd attached.

    /usr/bin/python3 bench/app/measure_app.py [--runs 9] [--idle-seconds 30]

(KEYTUNE_STAGE_DIR selects the staged folder; build/Keytune by default.)

1. Start to mapped: the time from just before Keytune's fork/exec to the X
   server's MapNotify of its main window, as `xev -root` reports it (stamped
   when the line arrives, about a millisecond late). The keyboard is already
   attached, so the time includes loading the library, the keyboard's arrival
   reads and the show. Median, minimum and maximum of --runs starts, each in a
   fresh session (Xvfb, session bus, keytune-vkbd; Xvfb's start is not
   counted). Also when the first keyboard frame and the arrival's last frame
   appeared in the trace, which splits the time into the program's own start,
   the keyboard exchanges and the show.
2. Resident memory: VmRSS (and VmHWM, RssAnon, RssFile, and the proportional
   Pss that counts shared library pages by their share) one second after the
   window was mapped and the keyboard link went quiet; and the same at
   QT_SCALE_FACTOR=2, from which the share of decoded pictures follows. Then,
   in the same session, after every secondary window was opened once and
   closed again: the key assignment dialog on each of its pages, the macro
   editor showing a macro of 2,000 actions, the profile manager, and the
   lighting panel in the per-key mode (20).
3. Idle in the tray: Keytune started with /Start (window never shown), and
   once more shown on arrival and then closed to the tray with Cancel, and
   once with /Start and no keyboard attached (keytune-vkbd not running), under
   a stand-in tray host; once the arrival is over and two seconds have passed,
   CPU time (utime + stime of all threads) and context switches (voluntary +
   involuntary, every thread; each voluntary switch is a sleep that ended in a
   wake-up) over --idle-seconds, per thread.

Accessibility is not forced on (a plain desktop start). The script is a
measurement, not a test: it never fails on a figure.
"""
import argparse
import os
import statistics
import struct
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tests" / "e2e"))
import fault_support as fs  # noqa: E402
import key_dialog_support as kd  # noqa: E402
import keytune_e2e as e2e  # noqa: E402
import profile_support as ps  # noqa: E402

MACRO_ACTIONS = 2000

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class TraceClock:
    """Stamps the trace's growth (polled every 2 ms): when each line count was first seen."""

    def __init__(self, path):
        self.path, self.seen, self.running = path, [], True
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _poll(self):
        count = 0
        while self.running:
            try:
                lines = self.path.read_bytes().count(b"\n")
            except FileNotFoundError:
                lines = 0
            if lines != count:
                self.seen.append((time.monotonic(), lines))
                count = lines
            time.sleep(0.002)

    def first_at_least(self, lines):
        return next((t for t, n in self.seen if n >= lines), None)

    def stop(self):
        self.running = False
        self.thread.join()


def start_to_mapped(runs):
    """Per run: (mapped, first frame, last arrival frame) in ms after the exec."""
    results = []
    for _ in range(runs):
        with e2e.Session(keytune=False, watch_maps=True, accessibility=False) as s:
            clock = TraceClock(s.trace_path)
            started = time.monotonic()
            s.start_keytune()
            window = s.wait_for_window()
            stamp, _, _, frames = e2e.wait_for(lambda: s.maps.maps(window), 10, "the map")[0]
            clock.stop()
            first = clock.first_at_least(1)
            last = clock.first_at_least(frames)
            results.append(tuple((t - started) * 1000 if t else float("nan")
                                 for t in (stamp, first, last)))
    return results


def long_macro_file(path):
    """The two-macro profile file with its first macro ("Ab") grown to 2,000 actions."""
    data = bytearray(fs.TWO_MACROS.read_bytes())
    record = data.find("Ab".encode("utf-16-le") + b"\0\0")
    struct.pack_into("<H", data, record + 508, MACRO_ACTIONS)
    for i in range(MACRO_ACTIONS):
        struct.pack_into("<IHH", data, record + 512 + 8 * i, 20, 0x1E, i % 2)  # A down, A up
    Path(path).write_bytes(bytes(data))
    return path


def open_every_window(s):
    """Opens each secondary window once and closes it again."""
    main = s.wait_for_window()
    dialog = kd.open_dialog(s, "KEY_01E")  # A
    for tab in ("CONTROL_MACRO", "CONTROL_MEDIA", "CONTROL_FUNCTION", "CONTROL_KEY"):
        kd.click(s, dialog, tab)
        time.sleep(0.5)
    kd.click(s, dialog, "CONTROL_CANCEL")
    kd.wait_dialog_closed(s)
    s.click("FUNC_MACRO")  # the macro editor, showing the first macro
    dialog = kd.wait_dialog(s)
    time.sleep(1)
    kd.click(s, dialog, "CONTROL_CANCEL")
    kd.wait_dialog_closed(s)
    manager = ps.open_manager(s)
    time.sleep(0.5)
    s.click("CONTROL_CANCEL", ps.PROFILE_INI, manager)
    ps.wait_closed(s, manager, "the profile manager to close")
    s.click("CONTROL_DengStaPic", window=main)  # the lighting panel, in mode 20
    time.sleep(1)
    s.wait_trace_quiet()


def memory(scale=1, every_window=False):
    """Memory fields after start, and after every secondary window (every_window)."""
    with e2e.Session(accessibility=False, keytune=False, screen="2600x1500x24") as s:
        s.env["QT_SCALE_FACTOR"] = str(scale)
        if every_window:
            s.cli("import", long_macro_file(s.dir / "home" / "long-macro.kpf"))
            s.cli("lighting", "mode", "20")
        s.start_keytune()
        s.wait_for_window()
        e2e.wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 20, "the lighting read")
        s.wait_trace_quiet()
        time.sleep(1)
        after_start = memory_fields(s.keytune.pid)
        if not every_window:
            return after_start
        open_every_window(s)
        time.sleep(1)
        return after_start, memory_fields(s.keytune.pid)


def memory_fields(pid):
    fields = {}
    for line in Path("/proc/%d/status" % pid).read_text().splitlines():
        name, _, value = line.partition(":")
        if name in ("VmRSS", "VmHWM", "RssAnon", "RssFile", "RssShmem", "Threads"):
            fields[name] = value.strip()
    # Proportional figures: shared library pages count by their share.
    for line in Path("/proc/%d/smaps_rollup" % pid).read_text().splitlines():
        name, _, value = line.partition(":")
        if name in ("Pss", "Pss_Anon", "Pss_File"):
            fields[name] = value.strip()
    return fields


def thread_counters(pid):
    counters = {}
    for task in Path("/proc/%d/task" % pid).iterdir():
        try:
            comm = (task / "comm").read_text().strip()
            stat = (task / "stat").read_text()
            status = (task / "status").read_text()
        except OSError:
            continue
        fields = stat.rsplit(")", 1)[1].split()
        cpu = int(fields[11]) + int(fields[12])  # utime, stime
        switches = {}
        for line in status.splitlines():
            name, _, value = line.partition(":")
            if name.endswith("ctxt_switches"):
                switches[name] = int(value)
        counters[task.name] = (comm, cpu, switches.get("voluntary_ctxt_switches", 0),
                               switches.get("nonvoluntary_ctxt_switches", 0))
    return counters


def idle_in_tray(seconds, shown_first, keyboard=True):
    args = [] if shown_first else ["/Start"]
    with e2e.Session(tray=True, args=args, vkbd=keyboard, accessibility=False) as s:
        e2e.wait_for(lambda: s.tray_picture() == (141 if keyboard else 128), 20,
                     "the tray to show the keyboard's state")
        s.wait_trace_quiet()
        if shown_first:
            # Shown on arrival, then closed to the tray with Cancel.
            s.wait_for_window()
            s.click("CONTROL_CANCEL")
            s.wait_hidden()
        time.sleep(2)
        visible = s.main_window() is not None
        before = thread_counters(s.keytune.pid)
        time.sleep(seconds)
        after = thread_counters(s.keytune.pid)
        frames = len(s.trace())
        s.wait_trace_quiet()
        quiet = len(s.trace()) == frames
        rows = []
        for tid, (comm, cpu, vol, invol) in sorted(after.items(), key=lambda i: int(i[0])):
            b = before.get(tid, (comm, 0, 0, 0))
            rows.append((tid, comm, cpu - b[1], vol - b[2], invol - b[3]))
        return visible, quiet, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--idle-seconds", type=float, default=30)
    options = parser.parse_args()
    e2e.enter_session_bus()
    missing = e2e.missing_tools()
    if missing:
        print("missing: " + ", ".join(missing) + " (scripts/deps install)")
        return 1

    print("machine: %d cores, load average %.2f, %s" % (
        os.cpu_count(), os.getloadavg()[0], e2e.STAGE))
    results = start_to_mapped(options.runs)
    times = [r[0] for r in results]
    print("start to mapped (ms, %d runs): median %.0f, min %.0f, max %.0f   [%s]" % (
        len(times), statistics.median(times), min(times), max(times),
        " ".join("%.0f" % t for t in times)))
    print("  of which (medians, ms after the exec): first keyboard frame %.0f, last arrival "
          "frame %.0f (polled every 2 ms)" % (statistics.median(r[1] for r in results),
                                              statistics.median(r[2] for r in results)))

    fields = memory()
    print("resident memory after start: " + ", ".join("%s %s" % i for i in fields.items()))
    # At twice the scale every decoded picture has four times the pixels and the rest stays
    # about the same: the growth of the anonymous memory is three times the pictures' share.
    doubled = memory(2)
    anon = [int(f["RssAnon"].split()[0]) for f in (fields, doubled)]
    print("  at QT_SCALE_FACTOR=2: VmRSS %s, RssAnon %s; so about %.1f MB of the anonymous "
          "memory at scale 1 is decoded pictures" % (doubled["VmRSS"], doubled["RssAnon"],
                                                      (anon[1] - anon[0]) / 3 / 1024))

    started, opened = memory(every_window=True)
    print("resident memory, one session: after start VmRSS %s; after opening every secondary "
          "window once VmRSS %s (VmHWM %s, RssAnon %s)" % (
              started["VmRSS"], opened["VmRSS"], opened["VmHWM"], opened["RssAnon"]))

    for shown_first, keyboard in ((False, True), (True, True), (False, False)):
        visible, quiet, rows = idle_in_tray(options.idle_seconds, shown_first, keyboard)
        total_cpu = sum(r[2] for r in rows) * 1000 / CLOCK_TICKS
        total_vol = sum(r[3] for r in rows)
        total_invol = sum(r[4] for r in rows)
        print("hidden in the tray for %.0f s (%s; window %s, keyboard link %s):" % (
            options.idle_seconds,
            ("shown on arrival, then Cancel" if shown_first else "/Start, never shown") +
            ("" if keyboard else ", no keyboard attached"),
            "mapped" if visible else "not mapped", "quiet" if quiet else "busy"))
        print("  CPU %.0f ms, wake-ups %d voluntary + %d involuntary switches (%.2f/s)" % (
            total_cpu, total_vol, total_invol, (total_vol + total_invol) / options.idle_seconds))
        for tid, comm, cpu, vol, invol in rows:
            if cpu or vol or invol:
                print("  thread %-8s %-16s cpu %4.0f ms  switches %d + %d" % (
                    tid, comm, cpu * 1000 / CLOCK_TICKS, vol, invol))
        print("  %d threads, the others did not run" % sum(
            1 for r in rows if not (r[2] or r[3] or r[4])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
