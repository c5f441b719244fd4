#!/usr/bin/env python3
"""Soak: runs the built player for a million passes over a script of
zero-length lines, then over a one-line script that rewinds on every pass,
and prints passes per second, open descriptors and resident memory at the
start and the end, and the cost of a pass against one failed open.

    bench/soak.py [BUILD_DIR] [PASSES]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

# The helpers the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

from testkit.processes import resident_kib  # noqa: E402
from testkit.scripts import STOP_FILE  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
PASSES = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
LINE = b"WAIT 0\r\n"


def sample(pid):
    """(open descriptors, resident KiB, bytes read so far)."""
    fds = len(os.listdir("/proc/%d/fd" % pid))
    rss = resident_kib(pid)
    with open("/proc/%d/io" % pid) as f:
        rchar = next(int(l.split()[1]) for l in f if l.startswith("rchar:"))
    return fds, rss, rchar


def soak(name, lines, passes):
    """Plays `lines` copies of a zero-length line until `passes` passes."""
    work = tempfile.mkdtemp(prefix="tonescript-soak-")
    try:
        script = LINE * lines
        with open(os.path.join(work, "page.ra"), "wb") as f:
            f.write(script)
        env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull)
        p = subprocess.Popen([os.path.join(BUILD, "tonescript")], cwd=work,
                             env=env, stdin=subprocess.DEVNULL)
        time.sleep(0.5)
        fds0, rss0, read0 = sample(p.pid)
        t0 = time.monotonic()
        # Each time through reads the whole script once, so the bytes read
        # count the passes.
        done = 0
        while done < passes:
            time.sleep(0.2)
            _, _, read = sample(p.pid)
            done = (read - read0) // len(script) * lines
        elapsed = time.monotonic() - t0
        fds1, rss1, _ = sample(p.pid)
        open(os.path.join(work, STOP_FILE), "wb").close()
        status = p.wait(timeout=10)
        rate = done / elapsed
        print("%-22s %10d %12.0f %5d %5d %8d %8d %6d" %
              (name, done, rate, fds0, fds1, rss0, rss1, status))
        return rate
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    work = tempfile.mkdtemp(prefix="tonescript-open-")
    try:
        open_ns = float(subprocess.check_output(
            [os.path.join(BUILD, "failed_open")], cwd=work).decode())
    finally:
        shutil.rmtree(work)
    print("%-22s %10s %12s %5s %5s %8s %8s %6s" %
          ("script", "passes", "passes/s", "fd0", "fd1", "rss0KiB",
           "rss1KiB", "status"))
    for name, lines in (("zero-length lines", 100), ("one line, rewinding", 1)):
        rate = soak(name, lines, PASSES)
        print("%-22s one pass = %.0f ns = %.2f x one failed open (%.0f ns)" %
              ("", 1e9 / rate, 1e9 / rate / open_ns, open_ns))


if __name__ == "__main__":
    main()
