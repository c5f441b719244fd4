"""The stop on a sound server, in sound time: the stop file and ESC, at
random moments on short and long lines, silence the player at the line
boundary a PC would stop at (the first one heard at or after the request),
with realtime rights and without them (as most users run it), and a burst
of lines that take no time is never heard.  Each test starts its own
server in its own folder and stops only what it started.  The server here
is PulseAudio; test_live_pipewire.py runs the same tests on PipeWire."""

import shutil
import statistics
import tempfile
import unittest

from testkit import pulse as tp
from testkit import rights
from testkit import stop_timing


class LiveStopCase(unittest.TestCase):
    """A private server of the kind `server_kind` for each test."""

    server_kind = tp.PulseServer

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-stop-")
        self.server = self.server_kind(self.dir)
        try:
            self.server.start()
        except tp.ServerUnavailable as reason:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.skipTest("no %s server: %s" % (self.server_kind.name,
                                                 reason))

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
    # The recording places a request against the sound to within a few ms:
    # one that close to a boundary may count for either side of it.
    NEAR_BOUNDARY_MS = 5
    # Requests aimed this many ms before a boundary on 300 ms lines (after
    # it where negative): after the player's own look for the line, before
    # the line sounds, and just after it has begun.
    AIMED_MS = (6, 9, 12, -8)

    def seen_as(self, extra, before, line_ms):
        """The extra beyond the boundary the request counts for."""
        if before < self.NEAR_BOUNDARY_MS and extra >= line_ms / 2:
            return extra - line_ms
        if before > line_ms - self.NEAR_BOUNDARY_MS and extra <= -line_ms / 2:
            return extra + line_ms
        return extra

    # The command the player runs under (testkit.rights).
    PREFIX = ()

    def trial(self, line_ms, by_key, aim=None):
        extra, before, status = stop_timing.stop_extra(
            self.server, self.dir, line_ms, by_key, aim=aim,
            prefix=self.PREFIX)
        self.assertEqual(status, 0)
        return self.seen_as(extra, before, line_ms), before

    def test_silence_at_the_boundary_a_pc_stops_at(self):
        for line_ms, by_key, median_ms, worst_ms in self.CASES:
            request = "ESC" if by_key else "stop file"
            with self.subTest(line_ms=line_ms, request=request):
                extras = [self.trial(line_ms, by_key)[0]
                          for _ in range(self.TRIALS)]
                self.assertLessEqual(statistics.median(extras), median_ms,
                                     extras)
                self.assertLessEqual(max(extras), worst_ms, extras)
                self.assertGreaterEqual(min(extras), -2.0, extras)

    def test_a_request_just_before_a_line_sounds_costs_no_whole_line(self):
        # The player has looked for the line already; the sound has not
        # reached it yet.  A PC sees such a request before the line.
        for by_key, worst_ms in ((False, 20), (True, 70)):
            for aim in self.AIMED_MS:
                request = "ESC" if by_key else "stop file"
                with self.subTest(request=request, before_ms=aim):
                    extra, before = self.trial(300, by_key, aim)
                    self.assertLessEqual(extra, worst_ms, before)
                    self.assertGreaterEqual(extra, -2.0, before)


class StopWithoutRealtimeRightsTest(StopAtThePcsBoundaryTest):
    # The same bounds for a player whose threads may be neither favoured
    # nor niced: its look for the stop must not hang on the lead such a
    # thread needs.
    PREFIX = rights.without_realtime()

    def setUp(self):
        missing = rights.without_realtime_unavailable()
        if missing:
            self.skipTest(missing)
        super().setUp()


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
