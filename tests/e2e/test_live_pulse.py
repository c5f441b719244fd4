"""The player on a sound server's null sink as users meet it: the first sound,
the last line of an orderly stop, a server that restarts (through libpulse
and through ALSA's route into it) or freezes, a stream the server moves to another sink,
and a machine whose every core is busy.  Each test starts its own server
in its own folder and stops only what it started.  The server here is
PulseAudio; test_live_pipewire.py runs the same tests on PipeWire."""

import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from testkit import pulse as tp
from testkit.sound_card import listens_to_the_sound_card


# The sink plugged in while the player plays: headphones, say.
PHONES = "phones"

# The player's own stream on the server; ALSA's plugin names its stream
# otherwise.
OWN_STREAM = "tone"


# A busy loop as a user's background work runs (a build, an indexer: nice'd
# to the lowest priority), which ends when the test that started it goes,
# even where the test itself was killed before its tearDown.
BACKGROUND_WORK = """
import os
os.nice(19)
parent = os.getppid()
while os.getppid() == parent:
    for _ in range(100000):
        pass
"""


def stream_names(server):
    return [stream["properties"].get("media.name")
            for stream in server.sink_inputs()]


@listens_to_the_sound_card
class LiveServerCase(unittest.TestCase):
    """A private server of the kind `server_kind` for each test, with SINK
    and `more_sinks`."""

    server_kind = tp.PulseServer
    more_sinks = ()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-live-")
        self.server = self.server_kind(self.dir, self.more_sinks)
        try:
            self.server.start()
        except tp.ServerUnavailable as reason:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.skipTest("no %s server: %s" % (self.server_kind.name,
                                                 reason))
        self.others = []  # processes this test started besides the server

    def tearDown(self):
        for process in self.others:
            tp.stop_process(process)
        if self.server.process is not None:
            os.kill(self.server.process.pid, signal.SIGCONT)
        self.server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def assert_passes(self, analysis, tones, passes):
        """At least `passes` whole passes of `tones` ((Hz, ms) per line)
        were heard before the stop, every line at its pitch and length."""
        played = analysis.segments[:-1]
        self.assertGreaterEqual(len(played), passes * len(tones))
        for index, segment in enumerate(played):
            hz, ms = tones[index % len(tones)]
            with self.subTest(segment=index):
                self.assertAlmostEqual(segment.hz / tp.heard_hz(hz), 1.0,
                                       delta=0.002)
                self.assertAlmostEqual(
                    (segment.end - segment.start) * 1000 / tp.RATE, ms,
                    delta=1.0)

    def start_player(self, script, **variables):
        """Starts the player on `script` with the server's environment, with
        `variables` set in it (or left out where None)."""
        with open(os.path.join(self.dir, "play.ra"), "wb") as f:
            f.write(script)
        env = dict(self.server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        for name, value in variables.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        player = subprocess.Popen(
            [tp.PLAYER, "play.ra"], cwd=self.dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        self.others.append(player)
        return player


class LivePulseTest(LiveServerCase):
    def test_first_sound(self):
        # The stream starts with the first line while the player runs ahead
        # through what the server's queue holds: every line of the first
        # passes, the first one too, keeps its pitch and length.
        tones = [(440, 30), (660, 50), (880, 20), (523, 10), (1000, 40)]
        script = tp.crlf(*("TONE %d %d" % (hz, ms // 10) for hz, ms in tones))
        samples, origin, started = tp.play_and_record(
            self.dir, self.server, script, 0.6)
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "nothing was heard")
        first = origin + analysis.onset / tp.RATE - started
        # The recording places a sample where the sink rendered it, up to
        # a render period before it plays: a sound that comes at once can
        # read a few milliseconds before the start.
        self.assertGreater(first, -tp.RENDER_AHEAD)
        self.assertLess(first, 0.5)
        self.assert_passes(analysis, tones, 2)

    def test_last_line_is_heard_whole(self):
        script = tp.crlf("TONE 440 30", "TONE 660 30")
        samples, _, _ = tp.play_and_record(self.dir, self.server, script,
                                           random.uniform(1.0, 2.5))
        analysis = tp.ToneAnalysis(samples)
        last = analysis.segments[-1]
        length_ms = (last.end - last.start) * 1000 / tp.RATE
        # The end is the last zero crossing: up to half a period early.
        self.assertAlmostEqual(length_ms, 300.0, delta=2.0, msg=(
            "the last line sounded %.1f ms of 300" % length_ms))
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])

    def test_sound_comes_back_after_the_server_restarts(self):
        # The output's thread reconnects through libpulse, or closes the
        # ALSA device and opens it again.
        outputs = [("libpulse", {}, True),
                   ("ALSA", self.server.alsa_route(), False)]
        for output, variables, own_stream in outputs:
            with self.subTest(output):
                self.assert_sound_comes_back(variables, own_stream)

    def assert_sound_comes_back(self, variables, own_stream):
        player = self.start_player(tp.crlf("TONE 440 20", "TONE 660 20"),
                                   **variables)
        try:
            time.sleep(1.5)
            self.server.stop()
            time.sleep(0.5)
            self.server.start()
            back = time.monotonic()
            recording = tp.MonitorRecording(self.server.env)
            recording.start()
            try:
                time.sleep(2.5)
                self.assertIsNone(player.poll(), "the player ended")
                names = stream_names(self.server)
                self.assertEqual(len(names), 1, names)
                self.assertEqual(names[0] == OWN_STREAM, own_stream, names)
            finally:
                samples, origin = recording.stop()
        finally:
            tp.stop_process(player)
        # The line for a player that never sounded is not said for a
        # server that went away for a while.
        self.assertEqual(player.stderr.read(), b"")
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "silent after the restart")
        heard_after = origin + analysis.onset / tp.RATE - back
        self.assertLess(heard_after, 1.0)
        pitches = {round(s.hz) for s in analysis.segments}
        self.assertTrue(pitches <= {round(tp.heard_hz(440)),
                                    round(tp.heard_hz(660))}, pitches)
        # The line the sound comes back in is heard for what is left of it,
        # never longer; the lines after it keep their lengths: the script
        # went on.
        first = analysis.segments[0]
        self.assertLess((first.end - first.start) * 1000 / tp.RATE, 201.0)
        for segment in analysis.segments[1:-1]:
            self.assertAlmostEqual((segment.end - segment.start) * 1000 /
                                   tp.RATE, 200.0, delta=1.0)

    def test_sigterm_ends_the_player_with_the_server_frozen(self):
        os.kill(self.server.process.pid, signal.SIGSTOP)
        player = self.start_player(tp.crlf("TONE 440 100"))
        time.sleep(1.0)
        self.assertIsNone(player.poll())
        player.send_signal(signal.SIGTERM)
        # A hang, not a speed, is what this looks for: the figure is in the
        # benchmark.
        out, err = player.communicate(timeout=5)
        self.assertEqual(player.returncode, 255)
        # A server that never answers counts as none: the line after the
        # first half second, once.
        self.assertEqual(err, b"tonescript: no sound: tried the PC speaker, "
                         b"the sound server and ALSA\n")

    def test_no_gap_with_every_core_busy(self):
        self.check_no_gap_with_every_core_busy(ordinary_user=False)

    def test_no_gap_with_every_core_busy_as_an_ordinary_user(self):
        # Most users' players may not favour their threads.
        reason = tp.ordinary_user_unavailable()
        if reason is not None:
            self.skipTest(reason)
        self.check_no_gap_with_every_core_busy(ordinary_user=True)

    def check_no_gap_with_every_core_busy(self, ordinary_user):
        spin = [sys.executable, "-c", BACKGROUND_WORK]
        for _ in range(os.cpu_count() or 1):
            self.others.append(subprocess.Popen(spin))
        script = tp.PASS_SCRIPT
        samples, _, _ = tp.play_and_record(self.dir, self.server, script, 10,
                                           ordinary_user=ordinary_user)
        analysis = tp.ToneAnalysis(samples)
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])
        self.assertEqual(analysis.misplaced_changes(), [])
        self.assert_passes(analysis, tp.PASS_TONES, 10)


class StreamMoveTest(LiveServerCase):
    """The server moves the playing stream to another sink: the default sink
    changed (headphones plugged in: the server moves the streams to it), or
    a mixer moved the stream."""

    more_sinks = (PHONES,)
    moves = [
        ("the default sink changes",
         lambda server, stream: server.pactl("set-default-sink", PHONES)),
        ("a mixer moves the stream",
         lambda server, stream: server.pactl("move-sink-input", str(stream),
                                             PHONES)),
    ]

    def move_and_record(self, move):
        """Plays on the default sink (the player names none), moves the
        stream with `move` and records the new sink.  Gives the analysis of
        the recording and when the sound came there after the move."""
        self.server.pactl("set-default-sink", tp.SINK)
        player = self.start_player(tp.crlf("TONE 440 20", "TONE 660 20"),
                                   PULSE_SINK=None)
        recording = tp.MonitorRecording(self.server.env, PHONES)
        try:
            time.sleep(1.5)
            streams = self.server.sink_inputs()
            self.assertEqual([s["sink"] for s in streams], [tp.SINK])
            recording.start()
            time.sleep(0.3)
            asked = time.monotonic()
            move(self.server, streams[0]["index"])
            moved = self.await_move(PHONES, asked)
            time.sleep(max(0.0, moved + 2.5 - time.monotonic()))
            self.assertIsNone(player.poll(), "the player ended")
        finally:
            samples, origin = recording.stop()
            tp.stop_process(player)
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "silent on the new sink")
        return analysis, origin + analysis.onset / tp.RATE - moved

    # PipeWire's service has its session manager move a stream, a moment
    # after it has answered; on a busy machine that took more than a
    # second.  The player's part begins once the server has moved it.
    MOVE_TIMEOUT = 10.0

    def await_move(self, sink, asked):
        """Waits until the server lists the stream on `sink`, moved at the
        monotonic time `asked`.  Gives the time of the last look that
        still found it elsewhere (or `asked`): the move came after it."""
        before = asked
        deadline = asked + self.MOVE_TIMEOUT
        while True:
            looked = time.monotonic()
            sinks = [s["sink"] for s in self.server.sink_inputs()]
            if sinks == [sink]:
                return before
            self.assertLess(looked, deadline,
                            "the server did not move the stream: %s" % sinks)
            before = looked
            time.sleep(0.02)

    def test_sound_follows_the_stream(self):
        for how, move in self.moves:
            with self.subTest(how):
                analysis, heard_after = self.move_and_record(move)
                self.assertLess(heard_after, 1.0)
                # The first piece heard on the new sink may be a few ms of
                # a line, too short to tell its pitch to a Hz.
                pitches = {round(s.hz) for s in analysis.segments
                           if s.end - s.start >= tp.RATE // 50}
                self.assertTrue(pitches <= {round(tp.heard_hz(440)),
                                            round(tp.heard_hz(660))}, pitches)

    # The sink the stream comes to keeps less queued (10 ms here, for the
    # recording), so the server's requests and its latency shift at the
    # move: the clock takes the new phase at once, and the lead takes up
    # the move whichever way it goes (a line across a move that made the
    # sound come earlier came out up to 1.3 ms long), so that every line
    # keeps its length.
    def test_lines_keep_their_lengths_after_the_move(self):
        for how, move in self.moves:
            with self.subTest(how):
                analysis, _ = self.move_and_record(move)
                lengths = [round((s.end - s.start) * 1000 / tp.RATE, 2)
                           for s in analysis.segments[1:-1]]
                self.assertGreater(len(lengths), 8)
                for length in lengths:
                    self.assertAlmostEqual(length, 200.0, delta=1.0,
                                           msg=lengths)


if __name__ == "__main__":
    unittest.main()
