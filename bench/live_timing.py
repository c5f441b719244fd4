#!/usr/bin/env python3
"""Live timing of the player on a PulseAudio null sink: segment-length error
and drift over a long script, CPU share while a long WAIT plays, and the
time from start-up to the first sample.

Usage: live_timing.py BUILD_DIR [LINES]   (prints a table; exit 77 when no
PulseAudio server can run here)
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "e2e"))

PITCHES = [440, 660, 523, 880, 587, 1000, 349]


def long_script(lines):
    """`lines` TONE lines of 10 to 40 ms, no two neighbours (also across
    the rewind) of the same pitch."""
    text, waits, pitches = [], [], []
    for index in range(lines):
        hz = PITCHES[index % len(PITCHES)]
        if index == lines - 1 and hz == PITCHES[0]:
            hz = PITCHES[1]
        count = 1 + (index * 7) % 4
        text.append("TONE %d %d" % (hz, count))
        waits.append(count * 10)
        pitches.append(hz)
    return text, waits, pitches


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure_segments(tp, directory, server, lines):
    text, waits, _ = long_script(lines)
    samples, origin, started = tp.play_and_record(
        directory, server, tp.crlf(*text), sum(waits) / 1000 + 0.5)
    analysis = tp.ToneAnalysis(samples)
    segments = analysis.segments[:lines]
    if len(segments) < lines:
        raise SystemExit("only %d of %d segments found" %
                         (len(segments), lines))
    errors = [abs((s.end - s.start) * 1000 / tp.RATE - ms)
              for s, ms in zip(segments, waits)]
    total = (segments[-1].end - segments[0].start) * 1000 / tp.RATE
    first_sound = origin + analysis.onset / tp.RATE - started
    return errors, total - sum(waits), first_sound


def measure_cpu(tp, directory, server, seconds=5.0):
    share = []

    def sample(player):
        time.sleep(1.0)  # past the start-up
        before, at = cpu_seconds(player.pid), time.monotonic()
        time.sleep(seconds)
        share.append((cpu_seconds(player.pid) - before) /
                     (time.monotonic() - at))

    tp.play_and_record(directory, server, tp.crlf("TONE 440 6000"), 0,
                       on_started=sample)
    return share[0]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    os.environ["TONESCRIPT_BUILD"] = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    import test_pulse as tp
    directory = tempfile.mkdtemp(prefix="tonescript-live-")
    server = tp.PulseServer(directory)
    try:
        try:
            server.start()
        except tp.ServerUnavailable as reason:
            print("live timing skipped: no PulseAudio server: %s" % reason)
            return 77
        errors, drift, first_sound = measure_segments(tp, directory, server,
                                                      lines)
        cpu = measure_cpu(tp, directory, server)
    finally:
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)
    print("Live output on a PulseAudio null sink (48 kHz, recorded from its "
          "monitor)")
    print("%-44s %10s" % ("figure", "value"))
    print("%-44s %7.3f ms" % ("segment-length error p50 (%d lines)" % lines,
                              percentile(errors, 0.5)))
    print("%-44s %7.3f ms" % ("segment-length error p99",
                              percentile(errors, 0.99)))
    print("%-44s %7.3f ms" % ("segment-length error max", max(errors)))
    print("%-44s %+7.3f ms" % ("drift over %d lines" % lines, drift))
    print("%-44s %7.2f %%" % ("CPU share while a long WAIT plays", cpu * 100))
    print("%-44s %7.1f ms" % ("start-up to first sample (upper bound)",
                              first_sound * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
