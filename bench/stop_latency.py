#!/usr/bin/env python3
"""How long the player takes to end after a stop request: from creating
the stop file, and from typing ESC on its terminal (a pseudo-terminal made
here), to the end of the process, for scripts of short lines.

Usage: stop_latency.py BUILD_DIR [ROUNDS]   (prints a table)
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

# The helpers the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

from testkit import terminal  # noqa: E402
from testkit.scripts import STOP_FILE, crlf  # noqa: E402

SCRIPTS = {
    "10 ms lines": crlf("TONE 440 1", "TONE 880 1"),
    "50 ms lines": crlf("TONE 440 5", "TONE 880 5"),
}


def start(player, directory, slave=None):
    env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull)
    return subprocess.Popen([player], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL,
                            preexec_fn=terminal.controlled_by(slave))


def one_round(player, directory, script, by_key):
    with open(os.path.join(directory, "page.ra"), "wb") as f:
        f.write(script)
    master, slave = terminal.open_terminal() if by_key else (None, None)
    try:
        p = start(player, directory, slave)
        if by_key and terminal.wait_for_key_mode(slave) is None:
            raise RuntimeError("the terminal never left canonical mode")
        # A random moment within a pass, so the mean covers the line's
        # phase.
        time.sleep(0.3 + random.random() * 0.1)
        began = time.monotonic()
        if by_key:
            os.write(master, b"\x1b")
        else:
            open(os.path.join(directory, STOP_FILE), "wb").close()
        p.wait(timeout=10)
        took = time.monotonic() - began
        if p.returncode != 0:
            raise RuntimeError("exit status %d" % p.returncode)
        return took
    finally:
        stop = os.path.join(directory, STOP_FILE)
        if os.path.exists(stop):
            os.remove(stop)
        for fd in (master, slave):
            if fd is not None:
                os.close(fd)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    player = os.path.join(os.path.abspath(sys.argv[1]), "tonescript")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    directory = tempfile.mkdtemp(prefix="stop-latency-")
    try:
        print("%-14s %-10s %8s %8s %8s" % ("script", "request", "min ms",
                                          "mean ms", "max ms"))
        for name, script in SCRIPTS.items():
            for request, by_key in (("stop file", False), ("ESC", True)):
                times = [one_round(player, directory, script, by_key)
                         for _ in range(rounds)]
                print("%-14s %-10s %8.1f %8.1f %8.1f" % (
                    name, request, 1000 * min(times),
                    1000 * sum(times) / len(times), 1000 * max(times)))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
