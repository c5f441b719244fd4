#!/usr/bin/env python3
"""Render speed of tonescript-render: samples per second for a tone script,
against rendering silence of the same length through the same program.

Usage: render_speed.py BUILD_DIR [SECONDS of audio, default 600]
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

# The helpers the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

from testkit.paths import EXAMPLES  # noqa: E402


def timed_render(render, script, seconds, directory):
    """Wall and CPU seconds of one render."""
    out = os.path.join(directory, "out.wav")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([render, "--seconds", str(seconds), script, out],
                   check=True, stdin=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime -
                                                before.ru_stime)
    os.remove(out)
    return wall, cpu


def best_of(runs, *args):
    return min((timed_render(*args) for _ in range(runs)),
               key=lambda timing: timing[1])


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    render = os.path.join(sys.argv[1], "tonescript-render")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
    samples = seconds * 48000
    with tempfile.TemporaryDirectory(prefix="tonescript-speed-") as directory:
        silence = os.path.join(directory, "silence.ra")
        with open(silence, "wb") as f:
            f.write(b"WAIT 6000\r\n")
        rows = [(name, best_of(3, render, script, seconds, directory))
                for name, script in [
                    ("silence (WAIT only)", silence),
                    ("siren.ra (a sweep)", os.path.join(EXAMPLES, "siren.ra")),
                    ("page.ra", os.path.join(EXAMPLES, "page.ra"))]]
    floor = rows[0][1][1]
    print("Render speed: %.0f s of audio at 48 kHz to 16-bit WAV, best of 3"
          % seconds)
    print("%-22s %10s %10s %16s %10s" % ("script", "wall s", "CPU s",
                                         "samples/s (CPU)", "vs silence"))
    for name, (wall, cpu) in rows:
        print("%-22s %10.3f %10.3f %16.3g %9.2fx" % (name, wall, cpu,
                                                     samples / cpu,
                                                     cpu / floor))
    return 0


if __name__ == "__main__":
    sys.exit(main())
