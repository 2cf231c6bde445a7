#!/usr/bin/python3
"""CPU of Keytune's window thread while the lighting preview animates, and the
preview's wake-ups while the window is hidden.

Starts Xvfb, keytune-vkbd and the staged Keytune (build/Keytune, or
KEYTUNE_STAGE_DIR) through tests/e2e/keytune_e2e.py, with the lighting panel
switched on (DengCheck=1) and the keyboard in the chosen mode, and reads the
main thread's utime + stime and context switches from /proc/PID/task/PID/ over
the measured span. The preview ticks every 50 ms (20 a second), each tick
wakes the window thread once; while the window is hidden to the tray nothing
should wake it at all, so its context switches there count the ticks that
still run.

    bench/lighting/measure_preview_cpu.py                 # busiest mode, 20 s
    bench/lighting/measure_preview_cpu.py --survey 4      # every mode 4 s, then the busiest 20 s
    bench/lighting/measure_preview_cpu.py --mode 13 --seconds 10
    bench/lighting/measure_preview_cpu.py --accessibility  # with the AT-SPI bridge on

Accessibility is off by default (a desktop without a screen reader); with it
on, Qt also reports every repainted key button to the accessibility bus.
"""
import argparse
import os
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "e2e"))
import keytune_e2e as e2e  # noqa: E402

# The mode whose preview touches the most buttons each tick: every key takes a
# new wheel colour on every tick.
BUSIEST_MODE = 11
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
USER_FOLDER = "Velkor TX20 Keyboard"


def thread_sample(pid):
    """(cpu seconds, context switches) of the main thread of `pid` so far."""
    task = Path("/proc/%d/task/%d" % (pid, pid))
    fields = (task / "stat").read_text().rsplit(")", 1)[1].split()
    cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime
    switches = 0
    for line in (task / "status").read_text().splitlines():
        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
            switches += int(line.split(":")[1])
    return cpu, switches


def measure(pid, seconds):
    """(share of one core in %, context switches per second) over `seconds`."""
    cpu0, sw0 = thread_sample(pid)
    start = time.monotonic()
    time.sleep(seconds)
    cpu1, sw1 = thread_sample(pid)
    span = time.monotonic() - start
    return 100.0 * (cpu1 - cpu0) / span, (sw1 - sw0) / span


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


def offered_modes(s):
    info = s.cli("info").stdout
    for line in info.splitlines():
        if "mode" in line.lower() and ":" in line:
            codes = [int(w) for w in line.split(":", 1)[1].replace(",", " ").split()
                     if w.isdigit()]
            if codes:
                return codes
    return list(range(1, 19)) + [20]


def survey(seconds, accessibility):
    """Every offered mode for `seconds`; returns [(cpu %, switches/s, mode)] sorted, busiest first."""
    results = []
    s = start_session(1, accessibility)
    try:
        modes = offered_modes(s)
    finally:
        s.close()
    for mode in modes:
        s = start_session(mode, accessibility)
        try:
            time.sleep(0.5)
            cpu, switches = measure(s.keytune.pid, seconds)
        finally:
            s.close()
        print("  mode %2d: %5.2f %% of one core, %6.1f wake-ups/s" % (mode, cpu, switches),
              flush=True)
        results.append((cpu, switches, mode))
    return sorted(results, reverse=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--mode", type=int, default=None, help="lighting mode (default: busiest)")
    parser.add_argument("--seconds", type=float, default=20.0, help="animated span")
    parser.add_argument("--hidden-seconds", type=float, default=5.0, help="hidden span")
    parser.add_argument("--survey", type=float, default=0.0,
                        help="first measure every mode this many seconds and take the busiest")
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

    mode = args.mode
    if args.survey > 0:
        print("survey, %.0f s per mode:" % args.survey, flush=True)
        ranked = survey(args.survey, args.accessibility)
        if mode is None:
            mode = ranked[0][2]
    if mode is None:
        mode = BUSIEST_MODE

    s = start_session(mode, args.accessibility)
    try:
        pid = s.keytune.pid
        time.sleep(0.5)  # past the first tick and the panel's first paint
        cpu, switches = measure(pid, args.seconds)
        print("mode %d, panel shown, window shown, %.0f s: window thread %.2f %% of one core, "
              "%.1f wake-ups/s (preview: 20 ticks/s)" % (mode, args.seconds, cpu, switches))

        s.click("CONTROL_CANCEL")  # hides the window to the tray
        s.wait_hidden()
        time.sleep(0.3)
        cpu, switches = measure(pid, args.hidden_seconds)
        ticks = round(switches * args.hidden_seconds)
        print("window hidden, %.0f s: window thread %.2f %% of one core, %d wake-ups "
              "(so at most %d preview ticks)" % (args.hidden_seconds, cpu, ticks, ticks))
        if s.keytune.poll() is not None:
            print("Keytune ended during the measurement")
            return 1
    finally:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
