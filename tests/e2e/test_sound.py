"""What the player makes heard, captured through SDL's disk audio driver."""

import os

from harness import PlayerTestCase, crlf
from sound_analysis import first_sound, float32_samples, pitch

RATE = 48000  # the player's device: float32 mono at 48 kHz


class DiskCaptureTest(PlayerTestCase):
    def capture(self, script, seconds):
        self.write("page.ra", script)
        self.env.update(SDL_AUDIODRIVER="disk",
                        SDL_DISKAUDIOFILE=self.path("out.raw"))
        p = self.start()
        self.assert_still_playing(p, seconds)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))
        with open(self.path("out.raw"), "rb") as f:
            return float32_samples(f.read())

    def test_first_tone_sounds_at_the_pc_pitch(self):
        samples = self.capture(crlf("TONE 440 30", "TONE 880 30"), 1.0)
        start = first_sound(samples)
        self.assertIsNotNone(start, "no sound in the capture")
        # The inside of the first 300 ms: 1,193,181 / 2,711 Hz.
        heard = pitch(samples, RATE, start + 2400, start + 12000)
        self.assertAlmostEqual(heard, 1193181 / 2711, delta=440 * 0.002)
        self.assertLess(max(abs(v) for v in samples), 0.35, "headroom")

    def test_silent_until_the_first_tone_of_19_hz_or_more(self):
        samples = self.capture(crlf("TONE 18 20", "WAIT 20"), 0.8)
        self.assertIsNone(first_sound(samples))


if __name__ == "__main__":
    import unittest
    unittest.main()
