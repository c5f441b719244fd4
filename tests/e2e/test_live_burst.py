"""A burst of changes: 5,000 zero-length lines and then a long tone, which
must sound at its own pitch (the hand-over to the audio callback merges or
waits, never drops)."""

import os
import unittest

from harness import PlayerTestCase, crlf
from sound_analysis import first_sound, float32_samples, pitch

RATE = 48000


class BurstTest(PlayerTestCase):
    def test_long_tone_after_a_burst_has_its_own_pitch(self):
        lines = ["TONE 300 0", "TONE 600 0"] * 2500 + ["TONE 1000 100"]
        self.write("page.ra", crlf(*lines))
        self.env.update(SDL_AUDIODRIVER="disk",
                        SDL_DISKAUDIOFILE=self.path("out.raw"))
        p = self.start()
        self.assert_still_playing(p, 1.5)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))
        with open(self.path("out.raw"), "rb") as f:
            samples = float32_samples(f.read())
        start = first_sound(samples)
        self.assertIsNotNone(start, "no sound in the capture")
        # The burst itself takes a moment (the player waits for room in the
        # hand-over); the second's tone is heard well before its middle.
        heard = pitch(samples, RATE, start + RATE * 2 // 5, start + RATE * 9 // 10)
        self.assertAlmostEqual(heard, 1193181 / 1193, delta=1000 * 0.002)


if __name__ == "__main__":
    unittest.main()
