"""What the player makes heard, captured through its test output (a paced file)."""

import unittest

from testkit.analysis import PLAYER_RATE, ToneAnalysis
from testkit.cases import PlayerTestCase
from testkit.recordings import read_test_output
from testkit.scripts import TIMER_HZ, crlf
from testkit.sound_card import listens_to_the_sound_card

# Below this the test output's float samples are silence.
SILENCE = 0.01


@listens_to_the_sound_card
class DiskCaptureTest(PlayerTestCase):
    def capture(self, script, seconds):
        self.write("page.ra", script)
        self.env.update(TONESCRIPT_TEST_OUTPUT=self.path("out.raw"))
        p = self.start()
        self.assert_still_playing(p, seconds)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))
        return read_test_output(self.path("out.raw"))

    def test_first_tone_sounds_at_the_pc_pitch(self):
        samples = self.capture(crlf("TONE 440 30", "TONE 880 30"), 1.0)
        analysis = ToneAnalysis(samples, PLAYER_RATE, floor=SILENCE)
        self.assertIsNotNone(analysis.onset, "no sound in the capture")
        # The first 300 ms: 1,193,181 / 2,711 Hz.
        heard = analysis.segments[0].hz
        self.assertAlmostEqual(heard, TIMER_HZ / 2711, delta=440 * 0.002)
        self.assertLess(max(abs(v) for v in samples), 0.35, "headroom")

    def test_silent_until_the_first_tone_of_19_hz_or_more(self):
        samples = self.capture(crlf("TONE 18 20", "WAIT 20"), 0.8)
        analysis = ToneAnalysis(samples, PLAYER_RATE, floor=SILENCE)
        self.assertIsNone(analysis.onset)


if __name__ == "__main__":
    unittest.main()
