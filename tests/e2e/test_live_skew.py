"""The player on a sound card whose clock is not the system's: the player's
test output paced 2.5 % too fast (49,200 samples a second) or too slow
(46,800).  Every 100 ms line must still last 100 ms of real time on that
device, and no change may jump."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from testkit.analysis import PLAYER_RATE as RATE
from testkit.analysis import fit_line
from testkit.pulse import PLAYER, ToneAnalysis, crlf, stop_process
from testkit.recordings import read_test_output
from testkit.sound_card import listens_to_the_sound_card

BUFFER_MS = 40  # The test output's period: 1920 frames.
SECONDS = 40
LINE_MS = 100


def fit_rate(points):
    """Samples per second of monotonic time, from (time, bytes) points."""
    bytes_per_second, _ = fit_line(points)
    return bytes_per_second / 4


def play_on_skewed_device(directory, skew):
    """Plays 100 ms lines for SECONDS on the test output paced `skew` off
    its nominal rate; gives the samples and the device's true rate,
    measured from how the file grows."""
    capture = os.path.join(directory, "out.raw")
    with open(os.path.join(directory, "page.ra"), "wb") as f:
        f.write(crlf("TONE 500 10", "TONE 1000 10"))
    env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=capture,
               TONESCRIPT_TEST_OUTPUT_RATE=str(RATE * (1 + skew)))
    player = subprocess.Popen([PLAYER], cwd=directory, env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    growth = []
    try:
        end = time.monotonic() + SECONDS
        while time.monotonic() < end:
            try:
                growth.append((time.monotonic(), os.path.getsize(capture)))
            except OSError:
                pass
            time.sleep(0.05)
    finally:
        stop_process(player)
    samples = read_test_output(capture)
    # Skip the first second of the file's growth (start-up).
    growth = [p for p in growth if p[1] > 0]
    return samples, fit_rate(growth[20:]), growth


def unsteady_stretches(growth, rate):
    """Sample ranges in which the device itself did not keep its pace (its
    thread was held up on a loaded machine): from a moment the file did not
    grow for more than three buffers, the two seconds in which the player
    takes up the device's new phase."""
    stretches = []
    for (t0, b0), (t1, b1) in zip(growth, growth[1:]):
        if b1 == b0:
            continue
        held = [t for t, b in growth if b == b0]
        if held and t1 - held[0] > 3 * BUFFER_MS / 1000:
            stretches.append((b0 / 4, b0 / 4 + 2 * rate))
    return stretches


@listens_to_the_sound_card
class SkewedDeviceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tonescript-skew-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def check_device(self, skew):
        samples, rate, growth = play_on_skewed_device(self.dir, skew)
        self.assertAlmostEqual(rate / RATE - 1, skew, delta=0.005,
                               msg="the device runs at %.0f Hz" % rate)
        analysis = ToneAnalysis([int(v * 32767) for v in samples], rate=RATE)
        # Whole lines only, after the first three seconds, in which the
        # player learns the device's rate.
        # Lines in which the device itself lost its pace say nothing about
        # the player.
        unsteady = unsteady_stretches(growth, rate)
        segments = [s for s in analysis.segments[1:-1]
                    if s.start > 3 * rate and not any(
                        a <= s.end and s.start <= b for a, b in unsteady)]
        self.assertGreater(len(segments), (SECONDS - 2) * 1000 // LINE_MS / 2)
        self.assertEqual(analysis.misplaced_changes(), [])
        self.assertEqual(analysis.quiet_runs(RATE // 1000), [])
        lengths = [(s.end - s.start) / rate * 1000 for s in segments]
        worst = max(lengths, key=lambda ms: abs(ms - LINE_MS))
        self.assertAlmostEqual(worst, LINE_MS, delta=1.0, msg=(
            "a line of %d ms lasts %.2f ms on the device (%.0f Hz)"
            % (LINE_MS, worst, rate)))

    def test_device_2_5_percent_fast(self):
        self.check_device(0.025)

    def test_device_2_5_percent_slow(self):
        self.check_device(-0.025)


if __name__ == "__main__":
    unittest.main()
