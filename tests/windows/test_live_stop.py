"""The stop file under Wine, in sound time: on 300 ms lines it silences
tonescript.exe within a few ms of the line boundary a PC would stop at
(the first one heard at or after the request), never a whole line later,
also when it comes after the player's own look for a line and before that
line sounds."""

import contextlib
import os
import statistics
import unittest

from testkit import stop_timing, wine

LINE_MS = 300


@contextlib.contextmanager
def promptly():
    """The test's own thread in the real-time class meanwhile, where it may,
    as the player is (testkit.wine): on a machine busy on every core it
    could be held off between noting the moment of its request and making
    the stop file, which then came after the player's look for the line
    while the request counted as a few ms before it."""
    try:
        found = os.sched_getscheduler(0), os.sched_getparam(0)
        os.sched_setscheduler(0, os.SCHED_RR, os.sched_param(4))
    except OSError:
        yield
        return
    try:
        yield
    finally:
        os.sched_setscheduler(0, found[0], found[1])


class WindowsStopTest(wine.WineCase, unittest.TestCase):
    TRIALS = 5
    # Wine takes about half a second to start the player: the request comes
    # once a few lines have sounded.
    SETTLE = (1.3, 2.0)
    WORST_MS = 30
    # The recording places a request against the sound to within a few ms:
    # one that close to a boundary may count for either side of it.
    NEAR_BOUNDARY_MS = 5
    # Requests aimed this many ms before a boundary (after it where
    # negative): after the player's look, before the line sounds, and just
    # after it began.
    AIMED_MS = (6, 12, 20, -8)

    def trial(self, aim=None):
        with promptly():
            extra, before, status = stop_timing.stop_extra(
                self.server, self.top, LINE_MS, False,
                player=self.prefix.launcher,
                variables=self.prefix.variables(), settle=self.SETTLE,
                aim=aim)
        self.assertEqual(status, 0)
        if before < self.NEAR_BOUNDARY_MS and extra >= LINE_MS / 2:
            extra -= LINE_MS
        elif (before > LINE_MS - self.NEAR_BOUNDARY_MS
              and extra <= -LINE_MS / 2):
            extra += LINE_MS
        print("stop extra %.1f ms, request %.1f ms before the boundary"
              % (extra, before))
        return extra, before

    def test_silence_at_the_boundary_a_pc_stops_at(self):
        extras = [self.trial()[0] for _ in range(self.TRIALS)]
        self.assertLessEqual(max(extras), self.WORST_MS, extras)
        self.assertGreaterEqual(min(extras), -2.0, extras)
        self.assertLessEqual(statistics.median(extras), self.WORST_MS, extras)

    def test_a_request_just_before_a_line_sounds_costs_no_whole_line(self):
        for aim in self.AIMED_MS:
            with self.subTest(before_ms=aim):
                extra, before = self.trial(aim)
                self.assertLessEqual(extra, self.WORST_MS, before)
                self.assertGreaterEqual(extra, -2.0, before)


if __name__ == "__main__":
    unittest.main()
