#!/usr/bin/env python3
"""The real program in a real window against the simulated drive program over its pseudo-terminal:
how long it takes to end once its main window is closed, and the processor time it costs while
nothing happens and while a 20-row monitor polls beside a continuous scope.

usage: close_idle_bench.py close [--program P] [--runs N] [--states a,b,...] [--session-minutes M]
       close_idle_bench.py cpu   [--program P] [--seconds S] [--states a,b,...]

Needs DISPLAY (an X server with a window manager that closes a window on Alt+F4, e.g. Xvfb with
openbox, at 1920x1080) and xdotool. Everything a person does goes through the window system: the
toolbar, the connection dialog, the monitor's file dialog and the scope's toggles are clicked or
typed into, and the window is closed with Alt+F4. Each state is checked before it is timed: the
program holds the drive's terminal open when connected, and the drive's request log must show
every monitor row read with the value the drive holds, and recordings started.

States:
  idle          started, not connected
  connected     the link open, nothing running
  polling       the live monitor polling 20 rows
  sampling      the scope sampling continuously
  both          the monitor polling and the scope sampling
  lost          both, then the drive program killed (its terminal goes away)
  silent        both, then the drive silent (it answers nothing, its terminal stays) just before
                the close
A session of M minutes (--session-minutes) keeps the program in its state that long before the
close ("lost" and "silent" lose the drive at the end of it).

close: the time from Alt+F4 sent to the process gone, per state; median and maximum over runs.
       With TORVEXA_CLOSE_PROBE set in the environment, each close also shows when the program
       passed each step of its end (from the main window's close on), in ms from the key.
cpu:   the program's processor time over S seconds in each state, in percent of one core, per
       thread (from /proc/PID/task/*/schedstat).
"""
import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_PROGRAM = os.path.join(ROOT, "build", "release", "torvexa")
ROWS = 20
FIRST_REGISTER = 2000
SCOPE_FLAG_REGISTER = 1219
COM_NUMBER = 9

# Where a person clicks, in the main window's client coordinates (the panel file's layout: panels
# inside the main window at their own place, the second one open cascaded below the first).
TOOLBAR_CONNECTION = (52, 36)
TOOLBAR_MONITOR = (604, 36)
TOOLBAR_SCOPE = (236, 36)
CONNECT_BUTTON = (86, 387)
MONITOR_LOAD = (268, 163)
MONITOR_START = (64, 163)
SCOPE_START_ALONE = (984, 659)
SCOPE_CONTINUOUS_ALONE = (1116, 659)
CASCADE = (22, 22)


def xdo(*args):
    return subprocess.check_output(["xdotool", *map(str, args)], text=True)


class Drive:
    """The simulated drive program, paced as a real line, taking commands on its standard input."""

    def __init__(self, drivesim, directory):
        self.link = os.path.join(directory, "drive")
        if os.path.lexists(self.link):
            os.unlink(self.link)
        self.proc = subprocess.Popen([drivesim, "--pace", "--link", self.link], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        for _ in range(100):
            if os.path.islink(self.link):
                break
            time.sleep(0.02)
        else:
            raise SystemExit("the simulated drive did not start")
        self.terminal = os.path.realpath(self.link)

    def command(self, line):
        """Sends a command; returns the lines of its answer (a sentinel ends them)."""
        self.proc.stdin.write(line + "\nend-of-answer\n")
        lines = []
        for out in self.proc.stdout:
            out = out.rstrip("\n")
            if out.endswith("unknown command: end-of-answer"):
                return lines
            lines.append(out)
        raise SystemExit("the simulated drive ended")

    def requests(self):
        """(function, first register, count, values) of every request since the last clear."""
        out = []
        for line in self.command("log"):
            w = line.split()
            if len(w) >= 4:
                out.append((int(w[1], 16), int(w[2]), int(w[3]), [int(v) for v in w[4:]]))
        return out

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Program:
    def __init__(self, program, directory, drive):
        with open(os.path.join(directory, "ports"), "w") as f:
            f.write(f"{COM_NUMBER} {drive.link}\n")
        with open(os.path.join(directory, "Torvexa.ini"), "w") as f:
            f.write(f"[ComPort]\nComNum = {COM_NUMBER}\nComBaud = 38400\n")
        env = dict(os.environ, TORVEXA_PORTS=drive.link, TORVEXA_PORTS_STATE=os.path.join(directory, "ports"))
        self.drive = drive
        self.directory = directory
        # With TORVEXA_CLOSE_PROBE set the program writes when its close passes each step.
        self.probe = os.path.join(directory, "close-probe") if "TORVEXA_CLOSE_PROBE" in os.environ else None
        self.proc = subprocess.Popen([os.path.abspath(program)], cwd=directory, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.probe, "w") if self.probe else subprocess.DEVNULL)
        self.window = self._mainWindow()
        geometry = xdo("getwindowgeometry", self.window)
        self.origin = tuple(map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups()))

    def _mainWindow(self):
        # Ready once the splash (titled with the bare name) is gone and the main window is there.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise SystemExit("the program ended while starting")
            found = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid), "--name", "^Torvexa"],
                                   capture_output=True, text=True).stdout.split()
            names = {w: subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
                     for w in found}
            main = [w for w, n in names.items() if n.startswith("Torvexa ---")]
            if main and not any(n == "Torvexa" for n in names.values()):
                time.sleep(0.5)  # the first paint and the port scan
                return main[0]
            time.sleep(0.05)
        raise SystemExit("the main window did not come up")

    def click(self, at, offset=(0, 0)):
        x, y = self.origin[0] + at[0] + offset[0], self.origin[1] + at[1] + offset[1]
        xdo("mousemove", x, y, "click", "1")
        time.sleep(0.4)

    def holdsTerminal(self):
        try:
            fds = os.listdir(f"/proc/{self.proc.pid}/fd")
        except FileNotFoundError:
            return False
        for fd in fds:
            try:
                if os.readlink(f"/proc/{self.proc.pid}/fd/{fd}") == self.drive.terminal:
                    return True
            except OSError:
                pass
        return False

    def connect(self):
        # On a loaded machine the dialog may not be up yet when the press comes: pressed again.
        for _ in range(3):
            self.click(TOOLBAR_CONNECTION)
            time.sleep(0.6)
            self.click(CONNECT_BUTTON)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                if self.holdsTerminal():
                    return
                time.sleep(0.1)
        raise SystemExit("the program did not open the drive's terminal")

    def startMonitor(self):
        listFile = os.path.join(self.directory, "rows.qvmnt")
        with open(listFile, "w") as f:
            for r in range(ROWS):
                f.write(f"ModbusAddr = {FIRST_REGISTER + r} Name = bench{r} DataType = 0-UInt16\r\n")
        self.drive.command("set %d %s" % (FIRST_REGISTER, " ".join(str(1000 + r) for r in range(ROWS))))
        self.click(TOOLBAR_MONITOR)
        self.click(MONITOR_LOAD)
        time.sleep(0.6)  # the file dialog
        xdo("type", "--delay", "5", listFile)
        xdo("key", "Return")
        time.sleep(0.6)
        self.click(MONITOR_START)

    def startScope(self, cascaded):
        offset = CASCADE if cascaded else (0, 0)
        self.click(TOOLBAR_SCOPE)
        self.waitForQuietDrive()  # the panel reads the drive's parameters first; a press meanwhile is dropped
        self.click(SCOPE_CONTINUOUS_ALONE, offset)
        self.click(SCOPE_START_ALONE, offset)

    def waitForQuietDrive(self):
        """Until the drive hears nothing but the monitor's reads for half a second."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.drive.command("clear-log")
            time.sleep(0.5)
            if all(f == 3 and count == 1 and FIRST_REGISTER <= first < FIRST_REGISTER + ROWS
                   for f, first, count, _ in self.drive.requests()):
                return
        raise SystemExit("the drive was never left quiet")

    def checkRunning(self, polling, sampling):
        self.drive.command("clear-log")
        time.sleep(2.0)
        log = self.drive.requests()
        if polling:
            polled = {first: values for function, first, count, values in log if function == 3 and count == 1}
            for r in range(ROWS):
                if FIRST_REGISTER + r not in polled:
                    raise SystemExit(f"the monitor did not poll register {FIRST_REGISTER + r}")
        if sampling and not any(f == 6 and first == SCOPE_FLAG_REGISTER for f, first, _, _ in log):
            raise SystemExit("the scope did not start a recording")
        if not polling and not sampling and log:
            raise SystemExit("requests went out while nothing should run")

    def close(self):
        """Alt+F4 to the main window, made the active one first, as a person's key that the window
        manager turns into the window's close; seconds from the key to the process gone."""
        xdo("windowactivate", "--sync", self.window)
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "alt+F4"], check=True)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise SystemExit("the program did not end within 30 s of the close")
        gone = time.monotonic()
        if self.probe:
            steps = [line[len("Torvexa: close "):].rsplit(" ", 1) for line in open(self.probe)
                     if line.startswith("Torvexa: close ")]
            print("    close " + ", ".join(f"{what} {(float(at) - start) * 1000:.0f}" for what, at in steps) +
                  f", gone {(gone - start) * 1000:.0f} ms", flush=True)
        return gone - start

    def threadCpu(self):
        """{thread id: (name, seconds on a processor)}"""
        out = {}
        base = f"/proc/{self.proc.pid}/task"
        for tid in os.listdir(base):
            try:
                with open(f"{base}/{tid}/schedstat") as f:
                    ns = int(f.read().split()[0])
                with open(f"{base}/{tid}/comm") as f:
                    name = f.read().strip()
                out[int(tid)] = (name, ns * 1e-9)
            except (FileNotFoundError, ProcessLookupError):
                pass
        return out


STATES = ["idle", "connected", "polling", "sampling", "both", "lost", "silent"]


def reach(program, state):
    if state == "idle":
        program.checkRunning(False, False)
        return
    program.connect()
    polling = state in ("polling", "both", "lost", "silent")
    sampling = state in ("sampling", "both", "lost", "silent")
    if polling:
        program.startMonitor()
    if sampling:
        program.startScope(cascaded=polling)
    if os.environ.get("BENCH_SHOT"):
        subprocess.run(["import", "-window", "root", os.environ["BENCH_SHOT"]])
    program.checkRunning(polling, sampling)


def session(args, state, work):
    """A program brought to `state`; the caller closes it. Returns (drive, program). On a loaded
    machine a press may come before its panel is up and be dropped: the session is then started
    anew, twice at most."""
    for attempt in range(3):
        drive = Drive(args.drivesim, work)
        program = None
        try:
            program = Program(args.program, work, drive)
            reach(program, state)
            return drive, program
        except SystemExit as failure:
            if program and program.proc.poll() is None:
                program.proc.kill()
                program.proc.wait()
            drive.kill()
            if attempt == 2:
                raise
            print(f"  ({state}: {failure}; started again)", file=sys.stderr)
        except BaseException:
            drive.kill()
            raise


def loseDrive(drive, state):
    """The drive program killed, then a second for the program to meet it; or told to answer
    nothing more, then 0.3 s: the monitor is then still waiting out its time-outs (it stops after
    several in a row)."""
    if state == "lost":
        drive.kill()
        time.sleep(1.0)
    elif state == "silent":
        drive.command("fault silence:1000000")
        time.sleep(0.3)


def load():
    return open("/proc/loadavg").read().split()[0:3]


def runClose(args):
    print(f"close to exit, {args.program}, load {' '.join(load())}")
    for state in args.states:
        times = []
        for _ in range(args.runs):
            with tempfile.TemporaryDirectory(prefix="torvexa-close-") as work:
                drive, program = session(args, state, work)
                try:
                    time.sleep(args.session_minutes * 60)
                    loseDrive(drive, state)
                    times.append(program.close())
                finally:
                    drive.kill()
        print(f"  {state:10s} median {statistics.median(times) * 1000:7.1f} ms  max {max(times) * 1000:7.1f} ms"
              f"  ({args.runs} runs, load {' '.join(load())})", flush=True)


def runCpu(args):
    print(f"processor time over {args.seconds:.0f} s, {args.program}, load {' '.join(load())}")
    for state in args.states:
        with tempfile.TemporaryDirectory(prefix="torvexa-cpu-") as work:
            drive, program = session(args, state, work)
            try:
                loseDrive(drive, state)
                before = program.threadCpu()
                time.sleep(args.seconds)
                after = program.threadCpu()
                if state not in ("idle", "connected", "lost", "silent"):
                    program.checkRunning(state in ("polling", "both"), state in ("sampling", "both"))
                used = {tid: (name, seconds - before.get(tid, (name, 0.0))[1]) for tid, (name, seconds) in after.items()}
                total = sum(s for _, s in used.values())
                busiest = sorted(((s, tid, n) for tid, (n, s) in used.items()), reverse=True)[:3]
                threads = ", ".join(f"{n}/{tid}{' (main)' if tid == program.proc.pid else ''} {s / args.seconds * 100:.2f} %"
                                    for s, tid, n in busiest)
                print(f"  {state:10s} {total / args.seconds * 100:6.2f} % of a core   [{threads}]  load {' '.join(load())}",
                      flush=True)
                program.close()
            finally:
                if program.proc.poll() is None:
                    program.proc.kill()
                drive.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["close", "cpu"])
    parser.add_argument("--program", default=DEFAULT_PROGRAM)
    parser.add_argument("--drivesim", default=None)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--session-minutes", type=float, default=0)
    parser.add_argument("--states", default=",".join(STATES))
    args = parser.parse_args()
    args.states = args.states.split(",")
    for s in args.states:
        if s not in STATES:
            raise SystemExit(f"unknown state {s}")
    if args.drivesim is None:
        args.drivesim = os.path.join(ROOT, "build", "release", "tools", "drivesim", "drivesim")
    if not os.environ.get("DISPLAY"):
        raise SystemExit("needs DISPLAY: an X server with a window manager")
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    (runClose if args.what == "close" else runCpu)(args)


if __name__ == "__main__":
    main()
