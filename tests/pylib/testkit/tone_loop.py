"""Checks of a recording against a script's loop of tones, for a
unittest.TestCase: each tone at its pitch for its length, in the script's
order, across the rewind, and no gap."""

import sys

from testkit.analysis import ToneAnalysis
from testkit.scripts import heard_hz

# A crossing is known to within a sample, a tone's frequency so to within
# two samples over its length: still enough to tell 440.125 Hz from 440 Hz.
PITCH_SAMPLES = 2
# The waits of a line: 2 % and 5 ms for the work between two lines.
LENGTH_TOLERANCE = 0.02
LENGTH_SLACK_MS = 5


class ToneLoopChecks:
    def check_tone_loop(self, name, rate, samples, loop):
        """`loop` lists [frequency, milliseconds] of each tone.  The
        measured figures are printed, on standard error."""
        analysis = ToneAnalysis(samples, rate)
        # Continuous: no period anywhere longer than the lowest pitch's.
        lowest = min(heard_hz(f) for f, _ in loop)
        self.assertLess(analysis.longest_period() / rate, 1.5 / lowest,
                        "a gap in the tone")
        found = analysis.segments
        # The first and the last tone are cut by the start and the end of
        # the recording.
        full = found[1:-1]
        self.assertGreater(len(full), len(loop),
                           "fewer tones than a loop and its rewind: %r"
                           % found)
        first = self.loop_index(loop, full[0].hz)
        for j, tone in enumerate(full):
            frequency, milliseconds = loop[(first + j) % len(loop)]
            heard = heard_hz(frequency)
            length = (tone.end - tone.start) * 1000 / rate
            print("%s: %.3f Hz (%.3f expected), %.1f ms (%d expected)"
                  % (name, tone.hz, heard, length, milliseconds),
                  file=sys.stderr)
            self.assertAlmostEqual(tone.hz, heard,
                                   delta=heard * PITCH_SAMPLES / tone.span)
            self.assertAlmostEqual(
                length, milliseconds,
                delta=milliseconds * LENGTH_TOLERANCE + LENGTH_SLACK_MS)

    def loop_index(self, loop, frequency):
        for i, (f, _) in enumerate(loop):
            if abs(heard_hz(f) - frequency) < 0.01 * frequency:
                return i
        self.fail("%.3f Hz is none of the loop's tones" % frequency)
