#!/usr/bin/python3
"""CPU of the whole Keytune process, of its window thread and of the X server
while the lighting preview animates, and the wake-ups while the window is hidden.

Starts Xvfb, keytune-vkbd and the staged Keytune (build/Keytune, or
KEYTUNE_STAGE_DIR) through tests/e2e/keytune_e2e.py, with the lighting panel
switched on (DengCheck=1) and the keyboard in the chosen mode. Over the
measured span it reads utime + stime and the context switches of every thread
of Keytune from /proc/PID/task/*/, the same of its window (main) thread, and
utime + stime of the session's own Xvfb, which draws what Keytune sends. The
preview ticks every 50 ms (20 a second); while the window is hidden to the
tray no tick should run, so the process's wake-ups there count what still runs.

    bench/lighting/measure_preview_cpu.py                 # every mode 5 s, the worst 3 x 30 s
    bench/lighting/measure_preview_cpu.py --scale 2       # the same at QT_SCALE_FACTOR=2
    bench/lighting/measure_preview_cpu.py --mode 13 --runs 5 --seconds 10
    bench/lighting/measure_preview_cpu.py --accessibility  # with the AT-SPI bridge on

Every figure of the worst mode is the median of --runs runs, each in a fresh
session, with the range (lowest to highest) beside it. Accessibility is off by
default (a desktop without a screen reader).
"""
import argparse
import os
import statistics
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
import keytune_e2e as e2e  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
USER_FOLDER = "Velkor TX20 Keyboard"
# The lighting modes the keyboard offers; 20 is the per-key mode.
ALL_MODES = list(range(1, 19)) + [20]


def task_sample(pid, tid):
    """(cpu seconds, context switches) of one thread."""
    task = Path("/proc/%d/task/%d" % (pid, tid))
    fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime
    switches = 0
    for line in (task / "status").read_text().splitlines():
        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
            switches += int(line.split(":")[1])
    return cpu, switches


def process_sample(pid):
    """{tid: (cpu seconds, context switches)} of every thread of `pid`."""
    sample = {}
    for task in Path("/proc/%d/task" % pid).iterdir():
        try:
            sample[int(task.name)] = task_sample(pid, int(task.name))
        except OSError:
            pass  # a thread that ended between the listing and the read
    return sample


def process_cpu(pid):
    """utime + stime of the whole process (its ended threads included), in seconds."""
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


class Span:
    """Shares of one core (%) and wake-ups per second over one measured span."""

    def __init__(self, keytune, xvfb, seconds):
        before, cpu0, x0 = process_sample(keytune), process_cpu(keytune), process_cpu(xvfb)
        start = time.monotonic()
        time.sleep(seconds)
        after, cpu1, x1 = process_sample(keytune), process_cpu(keytune), process_cpu(xvfb)
        span = time.monotonic() - start
        self.window = 100.0 * (after[keytune][0] - before[keytune][0]) / span
        self.process = 100.0 * (cpu1 - cpu0) / span
        self.xserver = 100.0 * (x1 - x0) / span
        self.window_wakeups = (after[keytune][1] - before[keytune][1]) / span
        self.process_wakeups = sum(
            switches - before.get(tid, (0, 0))[1] for tid, (_, switches) in after.items()) / span
        self.seconds = span


def start_session(mode, accessibility):
    """A session whose Keytune starts with the panel shown in `mode`."""
    s = e2e.Session(tray=True, keytune=False, accessibility=accessibility)
    s.start()
    s.cli("lighting", "mode", str(mode))
    folder = s.data_dir / USER_FOLDER
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "tamro.ini").write_text("[KEYCOLOR]\nDengCheck=1\n")
    s.clear_trace()
    s.start_keytune()
    s.wait_for_window(30)
    e2e.wait_for(lambda: s.requests(e2e.CMD_READ_PARAMS), 30, "the arrival's lighting read")
    s.wait_trace_quiet()
    return s


def measure_mode(mode, seconds, accessibility, hidden_seconds=0.0):
    """(shown span, hidden span or None) of one fresh session in `mode`."""
    s = start_session(mode, accessibility)
    try:
        time.sleep(0.5)  # past the first tick and the panel's first paint
        shown = Span(s.keytune.pid, s.xvfb.pid, seconds)
        hidden = None
        if hidden_seconds > 0:
            s.click("CONTROL_CANCEL")  # hides the window to the tray
            s.wait_hidden()
            time.sleep(0.3)
            hidden = Span(s.keytune.pid, s.xvfb.pid, hidden_seconds)
        if s.keytune.poll() is not None:
            raise RuntimeError("Keytune ended during the measurement")
        return shown, hidden
    finally:
        s.close()


def spread(values, unit="%"):
    return "%.2f %s (%.2f..%.2f)" % (statistics.median(values), unit, min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mode", type=int, default=None,
                        help="measure this mode (default: the worst of the survey)")
    parser.add_argument("--seconds", type=float, default=30.0, help="each measured span")
    parser.add_argument("--runs", type=int, default=3, help="runs of the measured mode")
    parser.add_argument("--survey", type=float, default=5.0,
                        help="seconds per mode of the survey of every mode (0: no survey)")
    parser.add_argument("--hidden-seconds", type=float, default=5.0, help="hidden span")
    parser.add_argument("--scale", default=None, help="QT_SCALE_FACTOR for Keytune")
    parser.add_argument("--accessibility", action="store_true",
                        help="publish the accessibility tree (an AT-SPI bus runs)")
    args = parser.parse_args()

    e2e.enter_session_bus()
    missing = e2e.missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return e2e.SKIP_CODE
    if args.accessibility:
        e2e._start_accessibility_bus()
    if args.scale:
        os.environ["QT_SCALE_FACTOR"] = args.scale
    else:
        os.environ.pop("QT_SCALE_FACTOR", None)

    print("machine: %d cores, load average %.2f %.2f %.2f; %s; QT_SCALE_FACTOR=%s" % (
        (os.cpu_count(),) + os.getloadavg() + (e2e.STAGE, args.scale or "1")), flush=True)
    mode = args.mode
    if args.survey > 0:
        print("survey, every mode %.0f s (one run each):" % args.survey, flush=True)
        ranked = []
        for code in ALL_MODES:
            shown, _ = measure_mode(code, args.survey, args.accessibility)
            print("  mode %2d: window thread %5.2f %%, process %5.2f %%, X server %5.2f %%, "
                  "process %6.1f wake-ups/s" % (code, shown.window, shown.process,
                                                shown.xserver, shown.process_wakeups),
                  flush=True)
            ranked.append((shown.window, code))
        if mode is None:
            mode = max(ranked)[1]
    if mode is None:
        mode = 11  # every key takes a new wheel colour on every tick

    # The skin's rectangles are in unscaled pixels: the Cancel click that hides
    # the window is made at scale 1 only.
    hidden_seconds = args.hidden_seconds if not args.scale or args.scale == "1" else 0
    runs = [measure_mode(mode, args.seconds, args.accessibility, hidden_seconds)
            for _ in range(args.runs)]
    shown = [r[0] for r in runs]
    hidden = [r[1] for r in runs]
    print("mode %d, panel and window shown, %d x %.0f s, median (range):" % (
        mode, len(runs), args.seconds))
    print("  window thread %s of one core" % spread([r.window for r in shown]))
    print("  whole process %s of one core" % spread([r.process for r in shown]))
    print("  X server      %s of one core" % spread([r.xserver for r in shown]))
    print("  wake-ups: whole process %s, window thread %s (preview: 20 ticks/s)" % (
        spread([r.process_wakeups for r in shown], "/s"),
        spread([r.window_wakeups for r in shown], "/s")))
    if hidden_seconds:
        print("window hidden, %d x %.0f s: whole process %s of one core, %s wake-ups in all" % (
            len(hidden), hidden_seconds, spread([r.process for r in hidden]),
            "/".join("%d" % round(r.process_wakeups * r.seconds) for r in hidden)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
