"""The player on a real sound server: a PulseAudio server with a null sink,
whose monitor is recorded while the player plays through it.

The recording shows what a listener hears: the pitch of every segment, where
each change falls, gaps, and how long the first sound takes.
"""

import shutil
import tempfile
import unittest

from testkit.pulse import (PASS_SCRIPT, PASS_TONES, RATE, RENDER_AHEAD,
                           PulseServer, ServerUnavailable, ToneAnalysis,
                           heard_hz, play_and_record)
from testkit.sound_card import listens_to_the_sound_card


@listens_to_the_sound_card
class PulseTest(unittest.TestCase):
    SCRIPT = PASS_SCRIPT
    PASS = PASS_TONES

    @classmethod
    def setUpClass(cls):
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
        # A sound that comes at once can read a little before the start.
        self.assertGreater(self.first_sound, -RENDER_AHEAD)
        self.assertLess(self.first_sound, 0.5)


if __name__ == "__main__":
    unittest.main()
