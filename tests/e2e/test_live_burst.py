"""A burst of changes: 5,000 zero-length lines and then a long tone, which
must sound at its own pitch (the hand-over to the audio callback merges or
waits, never drops)."""

import os
import unittest

from testkit.analysis import PLAYER_RATE as RATE
from testkit.analysis import ToneAnalysis
from testkit.cases import PlayerTestCase
from testkit.recordings import read_disk_capture
from testkit.scripts import crlf, heard_hz


class BurstTest(PlayerTestCase):
    def test_long_tone_after_a_burst_has_its_own_pitch(self):
        lines = ["TONE 300 0", "TONE 600 0"] * 2500 + ["TONE 1000 100"]
        self.write("page.ra", crlf(*lines))
        self.env.update(SDL_AUDIODRIVER="disk",
                        SDL_DISKAUDIOFILE=self.path("out.raw"))
        p = self.start()
        self.assert_still_playing(p, 1.5)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))
        analysis = ToneAnalysis(read_disk_capture(self.path("out.raw")), RATE)
        self.assertIsNotNone(analysis.onset, "no sound in the capture")
        # The burst itself takes a moment (the player waits for room in the
        # hand-over); the second's tone is heard well before its middle.
        middle = analysis.onset + RATE * 13 // 20
        heard = [s for s in analysis.segments if s.start <= middle < s.end]
        self.assertEqual(len(heard), 1, analysis.segments)
        self.assertAlmostEqual(heard[0].hz, heard_hz(1000),
                               delta=heard_hz(1000) * 0.002)


if __name__ == "__main__":
    unittest.main()
