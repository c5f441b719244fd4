#!/usr/bin/env python3
"""The cost of a line that takes no time, without a sound server: plays
passes of 100,000 lines that take no time (`TONE 300 0`, `TONE 600 0`) and
two 10 ms lines on the silent test output, and prints the wall time a line
costs in the first pass and in the passes after it (and their CPU time a
line, all threads), each build in turn
(ROUNDS times), without a terminal and on a pseudo-terminal that is its
controlling terminal, beside the floor: one failed open of the missing stop file.

    bench/zero_lines.py [BUILD_DIR] [ROUNDS] [OTHER_PLAYER...]

The passes are counted by the bytes the player has read (each pass reads the
whole script once), sampled every millisecond from /proc.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The helpers the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

from testkit.scripts import STOP_FILE, crlf  # noqa: E402
from testkit.terminal import controlled_by, open_terminal  # noqa: E402

LINES = 100000
SCRIPT = crlf(*(["TONE 300 0", "TONE 600 0"] * (LINES // 2) +
                ["TONE 1000 1", "TONE 500 1"]))
PASSES = 12
TIMED_MS = 20


def bytes_read(pid):
    with open("/proc/%d/io" % pid) as f:
        return next(int(l.split()[1]) for l in f if l.startswith("rchar:"))


def cpu_seconds(pid):
    """User and system time of every thread of `pid` so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def pass_ends(pid, began, passes):
    """The times after `began` at which each of `passes` passes ended, and
    the process's CPU time at each."""
    ends, cpu = [], []
    while len(ends) < passes:
        done = bytes_read(pid) // len(SCRIPT)
        now, used = time.monotonic(), cpu_seconds(pid)
        while len(ends) < min(done, passes):
            ends.append(now - began)
            cpu.append(used)
        time.sleep(0.001)
    return ends, cpu


def per_line_us(seconds):
    return (seconds - TIMED_MS / 1000) / LINES * 1e6


def run(player, work, on_terminal):
    """µs a line: in the first pass, the median and the least of the later
    ones, and the CPU time a line in those."""
    env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull)
    master, slave = open_terminal() if on_terminal else (None, None)
    began = time.monotonic()
    p = subprocess.Popen([player], cwd=work, env=env,
                         stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         preexec_fn=controlled_by(slave))
    try:
        ends, cpu = pass_ends(p.pid, began, PASSES)
    finally:
        open(os.path.join(work, STOP_FILE), "wb").close()
        p.wait(timeout=10)
        os.unlink(os.path.join(work, STOP_FILE))
        for descriptor in (master, slave):
            if descriptor is not None:
                os.close(descriptor)
    later = [b - a for a, b in zip(ends, ends[1:])]
    return (per_line_us(ends[0]), per_line_us(statistics.median(later)),
            per_line_us(min(later)),
            (cpu[-1] - cpu[0]) / (len(cpu) - 1) / LINES * 1e6)


def failed_open_ns(build, work):
    program = os.path.join(build, "failed_open")
    if not os.path.exists(program):
        return float("nan")
    return float(subprocess.check_output([program], cwd=work).decode())


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    others = [os.path.abspath(p) for p in sys.argv[3:]]
    work = tempfile.mkdtemp(prefix="tonescript-zero-lines-")
    try:
        with open(os.path.join(work, "page.ra"), "wb") as f:
            f.write(SCRIPT)
        players = [os.path.join(build, "tonescript")] + others
        print("load average: %s" % " ".join(
            "%.2f" % x for x in os.getloadavg()))
        print("%-40s %-8s %9s %9s %9s %9s %12s" %
              ("player", "terminal", "first µs", "median", "least", "CPU",
               "failed open"))
        for _ in range(rounds):
            for player in players:
                for on_terminal in (False, True):
                    figures = run(player, work, on_terminal)
                    print("%-40s %-8s %9.2f %9.2f %9.2f %9.2f %12.2f" %
                          ((player[-40:], "pty" if on_terminal else "none") +
                           figures +
                           (failed_open_ns(build, work) / 1000,)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
