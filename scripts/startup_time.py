#!/usr/bin/env python3
"""Measures the start-up: process start to the splash on the screen and to the usable main window.

usage: startup_time.py [--runs N] path/to/torvexa [path/to/other/torvexa ...]

Starts each program with TORVEXA_STARTUP_PROBE=1: it reports on standard error when its splash
is on the screen and when its main window is ready (undimmed and painted), and then ends. The
time runs from just before the process is started. With several programs (an old and a new
build), the runs alternate between them, so that each sees the same load. QT_QPA_PLATFORM is
offscreen unless set (set it to xcb, with DISPLAY, to measure under an X server). Each program
runs in its own folder, with the panel file beside it. Prints the machine's load before and after,
each run, and the medians in milliseconds.
"""
import argparse
import os
import statistics
import subprocess
import time

SPLASH = b"Torvexa: splash on screen"
READY = b"Torvexa: main window ready"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_run(program):
    """Milliseconds to the splash and to the ready main window."""
    env = dict(os.environ, TORVEXA_STARTUP_PROBE="1")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    start = time.monotonic()
    proc = subprocess.Popen([program], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env,
                            cwd=os.path.dirname(program))
    splash = ready = None
    for line in proc.stderr:
        if line.startswith(SPLASH):
            splash = time.monotonic()
        elif line.startswith(READY):
            ready = time.monotonic()
            break
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if splash is None or ready is None:
        raise SystemExit(f"{program} ended (code {proc.returncode}) without reporting its splash and a ready main window")
    return (splash - start) * 1000, (ready - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    programs = [os.path.abspath(p) for p in args.programs]
    print(f"load before: {load()}  ({os.environ.get('QT_QPA_PLATFORM', 'offscreen')})")
    times = {p: [] for p in programs}
    for _ in range(args.runs):
        for p in programs:
            times[p].append(one_run(p))
    print(f"load after:  {load()}")
    for p in programs:
        splash = [s for s, _ in times[p]]
        ready = [r for _, r in times[p]]
        print(p)
        print("  splash ms: " + " ".join(f"{t:.0f}" for t in splash))
        print("  ready ms:  " + " ".join(f"{t:.0f}" for t in ready))
        print(f"  median over {args.runs} runs: splash {statistics.median(splash):.1f} ms, "
              f"main window ready {statistics.median(ready):.1f} ms")


if __name__ == "__main__":
    main()
