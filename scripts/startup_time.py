#!/usr/bin/env python3
"""Measures the time from process start to the usable (undimmed) main window.

usage: startup_time.py path/to/torvexa [runs]

Starts the program with TORVEXA_STARTUP_PROBE=1 (it reports on standard error when its main
window is ready and then ends) and QT_QPA_PLATFORM=offscreen unless set, and prints each run and
the median in milliseconds.
"""
import os
import statistics
import subprocess
import sys
import time


def one_run(program):
    env = dict(os.environ, TORVEXA_STARTUP_PROBE="1")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    start = time.monotonic()
    proc = subprocess.Popen([os.path.abspath(program)], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env,
                            cwd=os.path.dirname(os.path.abspath(program)))
    ready = None
    for line in proc.stderr:
        if b"main window ready" in line:
            ready = time.monotonic()
            break
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    if ready is None:
        raise SystemExit(f"{program} ended (code {proc.returncode}) without reporting a ready main window")
    return (ready - start) * 1000


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    times = [one_run(sys.argv[1]) for _ in range(runs)]
    for t in times:
        print(f"{t:.1f} ms")
    print(f"median {statistics.median(times):.1f} ms over {runs} runs")


if __name__ == "__main__":
    main()
