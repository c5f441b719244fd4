#!/usr/bin/env python3
"""Live timing of the player on a PulseAudio null sink: segment-length error
and drift over a long script, the time from start-up to the first sound
(median and worst of 15), the CPU of the player and of the server for it
while a long tone plays, side by side with sox playing the same tone, the
time from the stop file to the silence heard (the lead, and half a line),
the time SIGTERM takes with the server frozen, and the drift on a sound card
2.5 % fast (the player's test output paced at 49,200 samples a second) over
SKEW_MINUTES.

Usage: live_timing.py BUILD_DIR [LINES [SKEW_MINUTES]]   (prints a table;
exit 77 when no PulseAudio server can run here; SKEW_MINUTES 0 skips that
part, default 10)
"""

import array
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# The helpers the tests use too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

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


def cpu_share(pids, seconds):
    before = [cpu_seconds(pid) for pid in pids]
    at = time.monotonic()
    time.sleep(seconds)
    spent = time.monotonic() - at
    return [(cpu_seconds(pid) - b) / spent for pid, b in zip(pids, before)]


def measure_cpu(tp, directory, server, seconds=5.0):
    """(player, server) CPU shares while the player sounds a long tone, with
    nothing recording the sink (as for sox below: a recording would cost the
    server as much again)."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 6000"))
    env = dict(server.env)
    env.pop("TONESCRIPT_TEST_OUTPUT", None)
    player = subprocess.Popen([tp.PLAYER, "play.ra"], cwd=directory, env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)  # past the start-up
        return cpu_share([player.pid, server.process.pid], seconds)
    finally:
        tp.stop_process(player)


def measure_sox_cpu(server, seconds=5.0):
    """(sox, server) CPU shares while sox plays a 440 Hz square."""
    if shutil.which("sox") is None:
        return None
    sox = subprocess.Popen(
        ["sox", "-q", "-n", "-t", "pulseaudio", tp_sink(), "synth", "60",
         "square", "440", "vol", "0.25"],
        env=server.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        return cpu_share([sox.pid, server.process.pid], seconds)
    finally:
        sox.terminate()
        sox.wait()


def tp_sink():
    import testkit.pulse
    return testkit.pulse.SINK


def measure_first_sound(tp, directory, server, runs=15):
    firsts = []
    for _ in range(runs):
        samples, origin, started = tp.play_and_record(
            directory, server, tp.crlf("TONE 440 30"), 0.5, lead_in=0.2)
        analysis = tp.ToneAnalysis(samples)
        if analysis.onset is not None:
            firsts.append(origin + analysis.onset / tp.RATE - started)
    return firsts


def measure_lead(tp, directory, server, runs=7):
    """Seconds from the stop file to the silence heard, over 10 ms lines (so
    5 ms on average of that is the line the player finishes first): how far
    the sound runs behind the script."""
    import random
    leads = []
    for _ in range(runs):
        seconds = random.uniform(0.5, 1.0)
        samples, origin, started = tp.play_and_record(
            directory, server, tp.crlf("TONE 440 1", "TONE 660 1"), seconds)
        analysis = tp.ToneAnalysis(samples)
        if analysis.segments:
            heard_end = origin + analysis.segments[-1].end / tp.RATE
            leads.append(heard_end - (started + seconds))
    return leads


def measure_frozen_sigterm(tp, directory, server):
    """Seconds from SIGTERM to the player's end with the server stopped
    (SIGSTOP), and its exit status."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 100"))
    env = dict(server.env)
    env.pop("TONESCRIPT_TEST_OUTPUT", None)
    os.kill(server.process.pid, signal.SIGSTOP)
    try:
        player = subprocess.Popen([tp.PLAYER, "play.ra"], cwd=directory,
                                  env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        at = time.monotonic()
        player.send_signal(signal.SIGTERM)
        try:
            player.wait(10)
        except subprocess.TimeoutExpired:
            player.kill()
            player.wait()
            return None, None
        return time.monotonic() - at, player.returncode
    finally:
        os.kill(server.process.pid, signal.SIGCONT)


def fitted_slope(points):
    """The least-squares slope of y against x over (x, y) points."""
    count = len(points)
    mean_x = sum(x for x, _ in points) / count
    mean_y = sum(y for _, y in points) / count
    covariance = sum((x - mean_x) * (y - mean_y) for x, y in points)
    variance = sum((x - mean_x) ** 2 for x, _ in points)
    return covariance / variance


def written_at(growth, offset, seconds=15):
    """When the capture reached `offset` bytes, on the monotonic clock: a
    line through the (time, size) readings within `seconds` of it."""
    rate = fitted_slope(growth)
    near = [(size, at) for at, size in growth
            if abs(size - offset) < seconds * rate]
    mean_size = sum(size for size, _ in near) / len(near)
    mean_at = sum(at for _, at in near) / len(near)
    return mean_at + fitted_slope(near) * (offset - mean_size)


def change_positions(tp, samples, rate):
    analysis = tp.ToneAnalysis(samples, rate=rate)
    return [s.start for s in analysis.segments[1:]]


def measure_skew_drift(tp, directory, minutes, skew=0.025):
    """On the test output paced `skew` off its rate, plays 100 ms
    lines for `minutes`; gives the device's rate, the drift of the sound
    against the script at the end, and the worst line length then (both in
    ms of real time on the device)."""
    capture = os.path.join(directory, "skew.raw")
    with open(os.path.join(directory, "skew.ra"), "wb") as f:
        f.write(tp.crlf("TONE 500 10", "TONE 1000 10"))
    env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=capture,
               TONESCRIPT_TEST_OUTPUT_RATE=str(tp.RATE * (1 + skew)))
    player = subprocess.Popen([tp.PLAYER, "skew.ra"], cwd=directory, env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    growth = []
    end = time.monotonic() + minutes * 60
    while time.monotonic() < end and player.poll() is None:
        try:
            growth.append((time.monotonic(), os.path.getsize(capture)))
        except OSError:
            pass
        time.sleep(0.1)
    player.send_signal(signal.SIGTERM)
    player.wait(10)
    # The file grows a 40 ms buffer at a time: two readings alone would put
    # up to 80 ms of error into the rate (a drift of tens of ms over ten
    # minutes); a line fitted through every reading averages it out.
    growth = [g for g in growth if g[1] > 0][4:]
    rate = fitted_slope(growth) / 4
    window = int(10 * tp.RATE) * 4

    def read(offset):
        with open(capture, "rb") as f:
            f.seek(offset)
            data = f.read(window)
        samples = array.array("f")
        samples.frombytes(data[:len(data) // 4 * 4])
        return [int(v * 32767) for v in samples]

    size = os.path.getsize(capture)
    first_at = 20 * int(rate) * 4  # past the estimate's settling
    last_at = (size - window - 20 * int(rate) * 4) // 4 * 4
    early = [first_at // 4 + p for p in change_positions(tp, read(first_at),
                                                         rate)]
    late = [last_at // 4 + p for p in change_positions(tp, read(last_at),
                                                       rate)]
    os.remove(capture)
    # Changes come every 100 ms of the script.  The test output's thread
    # wakes late now and then on a loaded machine, so its pace varies: the
    # sample a change fell on is put on the monotonic clock by when the file
    # reached it (a line fitted through the readings of 15 s around it), and
    # the time between the first change seen early and the last one seen
    # late is set against a whole number of lines.
    span_ms = (written_at(growth, late[-1] * 4) -
               written_at(growth, early[0] * 4)) * 1000
    lines = round(span_ms / 100)
    drift = span_ms - lines * 100
    lengths = [(b - a) / rate * 1000 for a, b in zip(late, late[1:])]
    return rate, drift, max(abs(ms - 100) for ms in lengths)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    os.environ["TONESCRIPT_BUILD"] = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    skew_minutes = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    import testkit.pulse as tp
    directory = tempfile.mkdtemp(prefix="tonescript-live-")
    server = tp.PulseServer(directory)
    try:
        try:
            server.start()
        except tp.ServerUnavailable as reason:
            print("live timing skipped: no PulseAudio server: %s" % reason)
            return 77
        errors, drift, _ = measure_segments(tp, directory, server, lines)
        firsts = measure_first_sound(tp, directory, server)
        leads = measure_lead(tp, directory, server)
        cpu = measure_cpu(tp, directory, server, 10.0)
        sox_cpu = measure_sox_cpu(server, 10.0)
        frozen, status = measure_frozen_sigterm(tp, directory, server)
    finally:
        server.stop()
    try:
        skew = (measure_skew_drift(tp, directory, skew_minutes)
                if skew_minutes > 0 else None)
    finally:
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
    print("%-44s %7.1f ms" % ("start-up to first sound, median of %d"
                              % len(firsts), statistics.median(firsts) * 1000))
    print("%-44s %7.1f ms" % ("start-up to first sound, max",
                              max(firsts) * 1000))
    print("%-44s %7.1f ms" % ("stop file to silence, 10 ms lines, median",
                              statistics.median(leads) * 1000))
    print("%-44s %7.2f %%" % ("CPU while a long tone plays: player",
                              cpu[0] * 100))
    print("%-44s %7.2f %%" % ("  the server for it", cpu[1] * 100))
    if sox_cpu is not None:
        print("%-44s %7.2f %%" % ("sox playing the same tone: sox",
                                  sox_cpu[0] * 100))
        print("%-44s %7.2f %%" % ("  the server for it", sox_cpu[1] * 100))
    if frozen is not None:
        print("%-44s %7.1f ms" % ("SIGTERM to exit, server frozen (status %d)"
                                  % status, frozen * 1000))
    else:
        print("%-44s %10s" % ("SIGTERM to exit, server frozen", "hangs"))
    if skew is not None:
        rate, skew_drift, worst = skew
        print("Device 2.5 %% fast (test output, %.0f Hz), %g minutes of 100 ms "
              "lines" % (rate, skew_minutes))
        print("%-44s %+7.2f ms" % ("drift of the sound against the script",
                                   skew_drift))
        print("%-44s %7.2f ms" % ("line-length error at the end, max", worst))
    return 0


if __name__ == "__main__":
    sys.exit(main())
