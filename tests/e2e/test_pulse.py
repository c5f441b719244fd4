"""The player on a real sound server: a PulseAudio server with a null sink,
whose monitor is recorded while the player plays through it.

The recording shows what a listener hears: the pitch of every segment, where
each change falls, gaps, and how long the first sound takes.  The helpers
here are also used by the live-timing benchmark (bench/live_timing.py).
"""

import array
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD = os.environ.get("TONESCRIPT_BUILD", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))
PLAYER = os.path.join(BUILD, "tonescript")
STOP_FILE = "STPSND.ELE"

RATE = 48000
TIMER_HZ = 1193181
SINK = "tst"


class ServerUnavailable(Exception):
    """The sound server cannot run on this machine."""


def heard_hz(frequency):
    """The pitch the player sounds for a script frequency."""
    return TIMER_HZ / (TIMER_HZ // frequency)


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def _stop_process(process, timeout=5):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class PulseServer:
    """A private PulseAudio server with one null sink, in its own folder, so
    that nothing is written into the home folder and no other server is
    touched."""

    def __init__(self, directory):
        self.directory = directory
        self.env = dict(os.environ, PULSE_RUNTIME_PATH=directory,
                        XDG_CONFIG_HOME=directory, HOME=directory,
                        PULSE_SINK=SINK)
        self.env.pop("PULSE_SERVER", None)
        self.process = None

    def start(self, timeout=10):
        if shutil.which("pulseaudio") is None or shutil.which("parec") is None:
            raise ServerUnavailable("pulseaudio or parec is not installed")
        log = open(os.path.join(self.directory, "pulseaudio.log"), "wb")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--system=false", "--disable-shm=yes", "-L",
             "module-null-sink sink_name=%s rate=%d channels=1 norewinds=1"
             % (SINK, RATE), "-L", "module-native-protocol-unix"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=log,
            stderr=subprocess.STDOUT)
        log.close()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise ServerUnavailable("pulseaudio exited with status %d: %s"
                                        % (self.process.returncode,
                                           self.log_tail()))
            answer = subprocess.run(["pactl", "info"], env=self.env,
                                    stdin=subprocess.DEVNULL,
                                    capture_output=True)
            if answer.returncode == 0:
                return
            time.sleep(0.05)
        self.stop()
        raise ServerUnavailable("pulseaudio did not answer within %d s: %s"
                                % (timeout, self.log_tail()))

    def log_tail(self):
        try:
            with open(os.path.join(self.directory, "pulseaudio.log")) as f:
                return " | ".join(f.read().splitlines()[-3:])
        except OSError:
            return ""

    def stop(self):
        _stop_process(self.process)
        self.process = None


class MonitorRecording:
    """parec on the sink's monitor, read by a thread that notes when each
    chunk arrives: the arrival times place the samples on the monotonic
    clock."""

    def __init__(self, env):
        self.env = env
        self.process = None
        self.chunks = []  # (monotonic arrival, bytes)
        self.thread = None

    def start(self):
        self.process = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--rate=%d" % RATE,
             "--channels=1", "--format=s16le", "--latency-msec=10", "--raw"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            data = self.process.stdout.read(4096)
            if not data:
                return
            self.chunks.append((time.monotonic(), data))

    def stop(self):
        """Stops parec; gives the samples and the monotonic time of the first
        one (an upper bound: it includes the monitor's latency)."""
        _stop_process(self.process)
        if self.thread is not None:
            self.thread.join(5)
        if self.process is not None:
            self.process.stdout.close()
        data = b"".join(chunk for _, chunk in self.chunks)
        data = data[:len(data) // 2 * 2]
        samples = array.array("h")
        samples.frombytes(data)
        if sys.byteorder != "little":
            samples.byteswap()
        origin, received = None, 0
        for arrival, chunk in self.chunks:
            received += len(chunk)
            estimate = arrival - received / 2 / RATE
            origin = estimate if origin is None else min(origin, estimate)
        return samples, origin


class Segment:
    """A stretch of one pitch: start and end in samples, pitch in Hz."""

    def __init__(self, start, end, hz):
        self.start, self.end, self.hz = start, end, hz

    def __repr__(self):
        return "Segment(%.1f..%.1f, %.2f Hz)" % (self.start, self.end, self.hz)


def zero_crossings(samples, threshold):
    """Where the wave passes zero on its way between -threshold and
    +threshold, in samples (interpolated).  The hysteresis keeps the small
    ripples of a band-limited edge and the noise floor out."""
    crossings = []
    side, last_beyond = 0, 0
    for index, value in enumerate(samples):
        if value > threshold:
            now = 1
        elif value < -threshold:
            now = -1
        else:
            continue
        if now != side and side != 0:
            crossings.append(_interpolate_zero(samples, last_beyond, index))
        side, last_beyond = now, index
    return crossings


def _interpolate_zero(samples, begin, end):
    """The zero crossing between samples[begin] and samples[end], which lie
    on opposite sides of zero: the first sign change in between."""
    for index in range(begin + 1, end + 1):
        a, b = samples[index - 1], samples[index]
        if b == 0:
            continue
        if (a < 0) != (b < 0) or a == 0:
            return index - 1 + a / (a - b)
    return float(end)


def _fit_line(points):
    """Least squares n = slope * t + intercept over (t, n) pairs."""
    count = len(points)
    mean_t = sum(t for t, _ in points) / count
    mean_n = sum(n for _, n in points) / count
    var = sum((t - mean_t) ** 2 for t, _ in points)
    cov = sum((t - mean_t) * (n - mean_n) for t, n in points)
    slope = cov / var
    return slope, mean_n - slope * mean_t


def _runs_of_equal_half_periods(crossings, tolerance):
    """Index ranges [first, last] of crossings between which every half
    period agrees with the one before it.  The half period that holds a
    change differs from both neighbours and is left out, unless the change
    falls so near a crossing that it hardly shows."""
    runs, first = [], 0
    for index in range(1, len(crossings) - 1):
        before = crossings[index] - crossings[index - 1]
        half = crossings[index + 1] - crossings[index]
        if abs(half - before) > tolerance * before:
            runs.append((first, index))
            first = index
    runs.append((first, len(crossings) - 1))
    return [run for run in runs if run[1] - run[0] >= 3]


class ToneAnalysis:
    """The segments of a recorded square wave of changing pitch.

    The player's pitch changes continue the wave's phase, so each segment's
    crossings lie on a straight line of crossing count against time, and a
    change lies where the lines of the two segments meet: far finer than a
    period."""

    def __init__(self, samples, rate=RATE, tolerance=0.03):
        peak = max((abs(v) for v in samples), default=0)
        self.rate = rate
        self.peak = peak
        self.samples = samples
        self.crossings = zero_crossings(samples, peak * 0.3) if peak else []
        self.onset = next((i for i, v in enumerate(samples)
                           if abs(v) > peak * 0.5), None) if peak else None
        self.lines = []
        self.segments = []
        self.misfits = []  # (segment index, worst distance from its line)
        runs = _runs_of_equal_half_periods(self.crossings, tolerance)
        for first, last in runs:
            # The crossings at either end may belong to the half period that
            # holds a change: only the inner ones make the line.
            inner = range(first + 1, last) if last - first >= 5 else range(
                first, last + 1)
            points = [(self.crossings[n], n) for n in inner]
            slope, intercept = _fit_line(points)
            worst = max(abs(n - (slope * t + intercept)) for t, n in points)
            self.misfits.append(worst)
            self.lines.append((first, last, slope, intercept))
        self._cut_segments()

    def _cut_segments(self):
        starts = []
        for index, (first, last, slope, intercept) in enumerate(self.lines):
            if index == 0:
                # The tone starts rising out of silence; its first crossing
                # is half a cycle in.
                starts.append((first - 1 - intercept) / slope)
                continue
            _, _, before_slope, before_intercept = self.lines[index - 1]
            starts.append((intercept - before_intercept) /
                          (before_slope - slope))
        for index, (first, last, slope, _) in enumerate(self.lines):
            end = (starts[index + 1] if index + 1 < len(starts)
                   else self.crossings[last])
            self.segments.append(
                Segment(starts[index], end, slope / 2 * self.rate))

    def misplaced_changes(self):
        """Changes whose meeting point lies more than a half period outside
        the crossings around it: the phase jumped there."""
        bad = []
        for index in range(1, len(self.lines)):
            before, after = self.lines[index - 1], self.lines[index]
            slack = 1 / min(before[2], after[2])
            low = self.crossings[before[1]] - slack
            high = self.crossings[after[0]] + slack
            if not low <= self.segments[index].start <= high:
                bad.append(index)
        return bad

    def quiet_runs(self, longest):
        """Stretches between the first and the last sound where the wave stays
        near zero for more than `longest` samples: gaps in the sound."""
        if not self.crossings:
            return []
        level = self.peak * 0.1
        runs, begin = [], None
        first, last = int(self.crossings[0]), int(self.crossings[-1])
        for index in range(first, last + 1):
            if abs(self.samples[index]) < level:
                if begin is None:
                    begin = index
            elif begin is not None:
                if index - begin > longest:
                    runs.append((begin, index))
                begin = None
        return runs


def play_and_record(directory, server, script, seconds, lead_in=0.3,
                    on_started=None):
    """Plays `script` through the server's sink for about `seconds`, then
    stops the player with the stop file (which it sees after the current
    line) or, when `seconds` is 0, once `on_started(player)` returns.  Gives
    (samples, time of the first sample, time the player was started), times
    on the monotonic clock."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(script)
    recording = MonitorRecording(server.env)
    recording.start()
    player = None
    try:
        time.sleep(lead_in)
        env = dict(server.env)
        env.pop("SDL_AUDIODRIVER", None)
        started = time.monotonic()
        player = subprocess.Popen([PLAYER, "play.ra"], cwd=directory, env=env,
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        if on_started is not None:
            on_started(player)
        if seconds > 0:
            time.sleep(seconds)
            with open(os.path.join(directory, STOP_FILE), "wb"):
                pass
            player.wait(10)
            os.remove(os.path.join(directory, STOP_FILE))
            time.sleep(0.2)
    finally:
        _stop_process(player)
        samples, origin = recording.stop()
    return samples, origin, started


class PulseTest(unittest.TestCase):
    # One pass: 200 ms at 440, 100 ms at 880 (a TONE and a WAIT), 10 ms at
    # 660, 120 ms at 1000, 30 ms at 523.
    SCRIPT = crlf("TONE 440 20", "TONE 880 5", "WAIT 5", "TONE 660 1",
                  "TONE 1000 12", "TONE 523 3")
    PASS = [(440, 200), (880, 100), (660, 10), (1000, 120), (523, 30)]

    @classmethod
    def setUpClass(cls):
        for device in glob.glob("/dev/input/by-path/*-event-spkr"):
            if os.access(device, os.W_OK):
                raise unittest.SkipTest("the player sounds the PC speaker %s "
                                        "here, not the sound server" % device)
        cls.dir = tempfile.mkdtemp(prefix="tonescript-pulse-")
        cls.server = PulseServer(cls.dir)
        try:
            cls.server.start()
        except ServerUnavailable as reason:
            shutil.rmtree(cls.dir, ignore_errors=True)
            raise unittest.SkipTest("no PulseAudio server: %s" % reason)
        try:
            samples, origin, started = play_and_record(
                cls.dir, cls.server, cls.SCRIPT, 2.0)
        finally:
            cls.server.stop()
            shutil.rmtree(cls.dir, ignore_errors=True)
        cls.analysis = ToneAnalysis(samples)
        cls.first_sound = (None if cls.analysis.onset is None else
                           origin + cls.analysis.onset / RATE - started)

    def expected(self, count):
        return [self.PASS[index % len(self.PASS)] for index in range(count)]

    def played(self):
        """The segments that ended with a change (the last one ends when the
        player exits)."""
        segments = self.analysis.segments[:-1]
        self.assertGreaterEqual(len(segments), 2 * len(self.PASS),
                                self.analysis.segments)
        return segments

    def test_every_segment_has_its_lines_pitch(self):
        for index, (segment, (hz, _)) in enumerate(
                zip(self.analysis.segments,
                    self.expected(len(self.analysis.segments)))):
            with self.subTest(segment=index, hz=hz):
                self.assertAlmostEqual(segment.hz / heard_hz(hz), 1.0,
                                       delta=0.002)

    def test_every_segment_lasts_its_wait(self):
        for index, (segment, (_, ms)) in enumerate(
                zip(self.played(), self.expected(len(self.played())))):
            with self.subTest(segment=index, ms=ms):
                length_ms = (segment.end - segment.start) * 1000 / RATE
                self.assertAlmostEqual(length_ms, ms, delta=3.0)

    def test_no_gap_and_no_phase_jump(self):
        self.played()
        self.assertEqual(self.analysis.quiet_runs(RATE // 1000), [])
        self.assertEqual(self.analysis.misplaced_changes(), [])
        worst = max(self.analysis.misfits)
        self.assertLess(worst, 0.1, "a segment's crossings leave their line")

    def test_first_sound_comes_promptly(self):
        self.assertIsNotNone(self.first_sound, "nothing was heard")
        self.assertGreater(self.first_sound, 0.0)
        self.assertLess(self.first_sound, 0.5)


if __name__ == "__main__":
    unittest.main()
