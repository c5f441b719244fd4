"""tonescript.exe's sound under Wine, recorded from the null sink of a
private PulseAudio server that Wine's audio driver (WASAPI in shared mode)
plays into: every line its length by the card's clock, the first one
included, at the PC's pitch, without a gap; and the sound back soon after
the server restarts."""

import os
import subprocess
import time
import unittest

from testkit import pulse as tp
from testkit import wine

LINE_MS = 100
ALTERNATING = tp.crlf("TONE 440 10", "TONE 880 10")


class WindowsSoundTest(wine.WineCase, unittest.TestCase):
    def record(self, script, seconds):
        return tp.play_and_record(self.top, self.server, script, seconds,
                                  program=self.prefix.launcher,
                                  variables=self.prefix.variables())

    def test_lines_keep_their_length_at_the_pcs_pitch(self):
        samples, _, _ = self.record(ALTERNATING, 3.0)
        analysis = tp.ToneAnalysis(samples)
        segments = analysis.segments
        # One continuous sound, without a gap at any change.
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])
        # The last one is cut by the stop.
        played = segments[:-1]
        self.assertGreaterEqual(len(played), 20, segments)
        for index, segment in enumerate(played):
            hz = (440, 880)[index % 2]
            with self.subTest(line=index):
                self.assertAlmostEqual(segment.hz / tp.heard_hz(hz), 1.0,
                                       delta=0.002)
                self.assertAlmostEqual(
                    (segment.end - segment.start) * 1000 / tp.RATE, LINE_MS,
                    delta=1.0)

    def test_sound_comes_back_after_the_server_restarts(self):
        with open(os.path.join(self.top, "play.ra"), "wb") as f:
            f.write(ALTERNATING)
        player = subprocess.Popen(
            [self.prefix.launcher, "play.ra"], cwd=self.top,
            env=self.player_env(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2.0)
            self.server.stop()
            time.sleep(0.5)
            self.server.start()
            back = time.monotonic()
            recording = tp.MonitorRecording(self.server.env)
            recording.start()
            time.sleep(3.0)
            samples, origin = recording.stop()
        finally:
            tp.stop_process(player)
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "no sound after the restart")
        self.assertLess(origin + analysis.onset / tp.RATE - back, 1.5)
        # Back at the script's place: whole lines of its pitches follow.
        self.assertGreater(len(analysis.segments), 10)
        for segment in analysis.segments[1:-1]:
            self.assertTrue(any(abs(segment.hz / tp.heard_hz(hz) - 1) < 0.002
                                for hz in (440, 880)), segment)


if __name__ == "__main__":
    unittest.main()
