"""A burst of changes: 5,000 zero-length lines and then a long tone, which
must sound at its own pitch (the hand-over to the audio callback merges or
waits, never drops)."""

import unittest

from testkit.analysis import PLAYER_RATE as RATE
from testkit.analysis import ToneAnalysis
from testkit.cases import PlayerTestCase
from testkit.recordings import read_test_output
from testkit.scripts import crlf, heard_hz
from testkit.sound_card import listens_to_the_sound_card


@listens_to_the_sound_card
class BurstTest(PlayerTestCase):
    def test_long_tone_after_a_burst_has_its_own_pitch(self):
        lines = ["TONE 300 0", "TONE 600 0"] * 2500 + ["TONE 1000 100"]
        self.write("page.ra", crlf(*lines))
        self.env.update(TONESCRIPT_TEST_OUTPUT=self.path("out.raw"))
        p = self.start()
        self.assert_still_playing(p, 1.5)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))
        analysis = ToneAnalysis(read_test_output(self.path("out.raw")), RATE)
        self.assertIsNotNone(analysis.onset, "no sound in the capture")
        # The first burst takes as long as the player takes to read its
        # lines; then the long tone must sound at its own pitch for at least
        # its second (the next pass's burst, after a wait, falls on one
        # sample and is not heard, so the tone may sound on into the next).
        half_period = RATE / heard_hz(1000) / 2
        crossings = analysis.crossings
        longest, first = (0, 0), 0
        for index in range(1, len(crossings)):
            step = crossings[index] - crossings[index - 1]
            if abs(step - half_period) > half_period * 0.03:
                first = index
            elif index - first > longest[1] - longest[0]:
                longest = (first, index)
        span = crossings[longest[1]] - crossings[longest[0]]
        self.assertGreater(span / RATE, 0.98,
                           "1000 Hz sounds for %.3f s" % (span / RATE))
        heard = (longest[1] - longest[0]) / 2 * RATE / span
        self.assertAlmostEqual(heard, heard_hz(1000),
                               delta=heard_hz(1000) * 0.002)


if __name__ == "__main__":
    unittest.main()
