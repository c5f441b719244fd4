"""The stop on a sound server, in sound time: the stop file and ESC, at
random moments on short and long lines, silence the player at the line
boundary a PC would stop at (the first one heard at or after the request),
and a burst of lines that take no time is never heard.  Each test starts
its own server in its own folder and stops only what it started."""

import os
import shutil
import statistics
import tempfile
import unittest

from testkit import pulse as tp
from testkit import stop_timing


class LiveStopCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-stop-")
        self.server = tp.PulseServer(self.dir)
        try:
            self.server.start()
        except tp.ServerUnavailable as reason:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.skipTest("no PulseAudio server: %s" % reason)

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class StopAtThePcsBoundaryTest(LiveStopCase):
    # (line ms, by ESC, median and worst extra ms allowed).  ESC is told
    # from the start of a key sequence only after a pause of its own.  A
    # whole line more (10 or 300 ms) is what the PC never plays.
    CASES = [(10, False, 10, 20), (300, False, 10, 20),
             (10, True, 60, 70), (300, True, 60, 70)]
    TRIALS = 5
    # The player looks for a request as the sink takes the next line,
    # which a sink that never rewinds does this much before it sounds: a
    # request that comes closer to a boundary than that is seen one line
    # later, as a PC would see one that came just after the boundary.
    EARLY_LOOK_MS = 15

    def test_silence_at_the_boundary_a_pc_stops_at(self):
        for line_ms, by_key, median_ms, worst_ms in self.CASES:
            request = "ESC" if by_key else "stop file"
            with self.subTest(line_ms=line_ms, request=request):
                extras = []
                for _ in range(self.TRIALS):
                    extra, before, status = stop_timing.stop_extra(
                        self.server, self.dir, line_ms, by_key)
                    self.assertEqual(status, 0)
                    if extra >= line_ms - 2 and before < self.EARLY_LOOK_MS:
                        # Seen at the next boundary: that one's extra.
                        extra -= line_ms
                    extras.append(extra)
                self.assertLessEqual(statistics.median(extras), median_ms,
                                     extras)
                self.assertLessEqual(max(extras), worst_ms, extras)
                self.assertGreaterEqual(min(extras), -2.0, extras)


class BurstTest(LiveStopCase):
    def test_a_burst_of_lines_that_take_no_time_is_never_heard(self):
        # Each pass runs 100,000 changes that fall on one moment before its
        # one line that takes time: only that line's pitch is ever heard.
        lines = ["TONE 300 0", "TONE 600 0"] * 50000 + ["TONE 1000 100"]
        samples, _, _ = tp.play_and_record(self.dir, self.server,
                                           tp.crlf(*lines), 3.5)
        analysis = tp.ToneAnalysis(samples)
        self.assertIsNotNone(analysis.onset, "nothing was heard")
        heard = [(round(s.hz), round((s.end - s.start) * 1000 / tp.RATE))
                 for s in analysis.segments]
        for hz, _ in heard:
            self.assertAlmostEqual(hz / tp.heard_hz(1000), 1.0, delta=0.01,
                                   msg="heard: %s" % heard)


if __name__ == "__main__":
    unittest.main()
