"""The player on a PulseAudio null sink as users meet it: the first sound,
the last line of an orderly stop, a server that restarts or freezes, and a
machine whose every core is busy.  Each test starts its own server in its
own folder and stops only what it started."""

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


class LivePulseTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-live-")
        self.server = tp.PulseServer(self.dir)
        try:
            self.server.start()
        except tp.ServerUnavailable as reason:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.skipTest("no PulseAudio server: %s" % reason)
        self.others = []  # processes this test started besides the server

    def tearDown(self):
        for process in self.others:
            tp.stop_process(process)
        if self.server.process is not None:
            os.kill(self.server.process.pid, signal.SIGCONT)
        self.server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_player(self, script):
        with open(os.path.join(self.dir, "play.ra"), "wb") as f:
            f.write(script)
        env = dict(self.server.env)
        env.pop("SDL_AUDIODRIVER", None)
        player = subprocess.Popen(
            [tp.PLAYER, "play.ra"], cwd=self.dir, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        self.others.append(player)
        return player

    def test_first_sound(self):
        samples, origin, started = tp.play_and_record(
            self.dir, self.server, tp.crlf("TONE 440 30"), 0.6)
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "nothing was heard")
        first = origin + analysis.onset / tp.RATE - started
        self.assertGreater(first, 0.0)
        self.assertLess(first, 0.5)
        self.assertAlmostEqual(analysis.segments[0].hz / tp.heard_hz(440),
                               1.0, delta=0.002)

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
        player = self.start_player(tp.crlf("TONE 440 20", "TONE 660 20"))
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
        finally:
            samples, origin = recording.stop()
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "silent after the restart")
        heard_after = origin + analysis.onset / tp.RATE - back
        self.assertLess(heard_after, 1.0)
        pitches = {round(s.hz) for s in analysis.segments}
        self.assertTrue(pitches <= {round(tp.heard_hz(440)),
                                    round(tp.heard_hz(660))}, pitches)
        # The lines after the restart keep their lengths: the script went on.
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
        self.assertEqual(err, b"")

    def test_no_gap_with_every_core_busy(self):
        spin = [sys.executable, "-c", "while True: pass"]
        for _ in range(os.cpu_count() or 1):
            self.others.append(subprocess.Popen(spin))
        script = tp.PASS_SCRIPT
        samples, _, _ = tp.play_and_record(self.dir, self.server, script, 10)
        analysis = tp.ToneAnalysis(samples)
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])
        self.assertEqual(analysis.misplaced_changes(), [])
        passes = tp.PASS_TONES
        played = analysis.segments[:-1]
        self.assertGreater(len(played), 10 * len(passes))
        for index, segment in enumerate(played):
            hz, ms = passes[index % len(passes)]
            with self.subTest(segment=index):
                self.assertAlmostEqual(segment.hz / tp.heard_hz(hz), 1.0,
                                       delta=0.002)
                self.assertAlmostEqual(
                    (segment.end - segment.start) * 1000 / tp.RATE, ms,
                    delta=1.0)


if __name__ == "__main__":
    unittest.main()
