"""The tones in a recording of a square wave: where each pitch begins, how
long it lasts and at what frequency, measured from the rising zero
crossings."""

import array
import struct
import sys

import shared_table

# A crossing is known to within a sample, a tone's frequency so to within
# two samples over its length: still enough to tell 440.125 Hz from 440 Hz.
PITCH_SAMPLES = 2
# The waits of a line: 2 % and 5 ms for the work between two lines.
LENGTH_TOLERANCE = 0.02
LENGTH_SLACK_MS = 5


def read_wave_mono(path):
    """(rate, samples) of a 16-bit PCM RIFF file, the first channel only.
    The data runs to the end of the file whatever its header says, since a
    recorder stopped abruptly may leave the sizes unset."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file: %s" % path)
    position, rate, channels = 12, None, None
    while position + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, position)
        body = position + 8
        if chunk == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from(
                "<HHIIHH", data, body)
            if bits != 16:
                raise ValueError("%d-bit samples" % bits)
        elif chunk == b"data":
            samples = array.array("h")
            end = len(data) - (len(data) - body) % (2 * channels)
            samples.frombytes(data[body:end])
            return rate, samples[::channels]
        position = body + size + (size & 1)
    raise ValueError("no data chunk in %s" % path)


def rising_crossings(samples, rate):
    """Times in seconds at which the wave rises through the middle between
    its extremes, interpolated between samples.  A hysteresis band keeps
    the ripple of a flat half-wave from counting."""
    if not samples:
        return []
    high, low = max(samples), min(samples)
    middle = (high + low) / 2.0
    band = (high - low) / 4.0
    times, armed = [], False
    for i in range(1, len(samples)):
        value = samples[i]
        if value < middle - band:
            armed = True
        elif armed and value >= middle and samples[i - 1] < middle:
            before = samples[i - 1]
            fraction = (middle - before) / (value - before)
            times.append((i - 1 + fraction) / rate)
            armed = False
    return times


class Tone:
    """A run of cycles of one pitch, from its rising crossings."""

    def __init__(self, crossings):
        self.crossings = crossings
        self.start, self.end = crossings[0], crossings[-1]
        self.cycles = len(crossings) - 1

    @property
    def frequency(self):
        """Over the inner cycles: the first and the last may be mixed with
        the neighbouring pitch."""
        inner = self.crossings[1:-1] if self.cycles >= 5 else self.crossings
        return (len(inner) - 1) / (inner[-1] - inner[0])

    def __repr__(self):
        return "Tone(%.4f s, %.3f Hz, %d cycles)" % (
            self.start, self.frequency, self.cycles)


def tones(crossings, tolerance=0.08, shortest=3):
    """Groups consecutive periods that stay within `tolerance` of their
    run's mean into tones; runs of fewer than `shortest` cycles (the mixed
    cycle at a change of pitch) are dropped.  A period measured between
    samples wobbles by a sample, which is several percent at high pitches,
    so the tolerance is wide; the pitches of a script differ by more."""
    periods = [b - a for a, b in zip(crossings, crossings[1:])]
    found, first, total = [], 0, 0.0
    for i in range(len(periods) + 1):
        mean = total / (i - first) if i > first else None
        if i < len(periods) and (
                mean is None or abs(periods[i] - mean) <= tolerance * mean):
            total += periods[i]
            continue
        if i - first >= shortest:
            found.append(Tone(crossings[first:i + 1]))
        first, total = i, (periods[i] if i < len(periods) else 0.0)
    return found


def longest_period(crossings):
    return max(b - a for a, b in zip(crossings, crossings[1:]))


class ToneLoopChecks:
    """Checks of a recording against a script's loop of tones, for a
    unittest.TestCase."""

    def check_tone_loop(self, name, rate, samples, loop):
        """`loop` lists [frequency, milliseconds] of each tone.  The
        measured figures are printed, on standard error."""
        crossings = rising_crossings(samples, rate)
        found = tones(crossings)
        # The first and the last tone are cut by the start and the end of
        # the recording.
        full = found[1:-1]
        self.assertGreater(len(full), len(loop),
                           "fewer tones than a loop and its rewind: %r"
                           % found)
        first = self.loop_index(loop, full[0].frequency)
        for j, tone in enumerate(full):
            following = found[j + 2]
            frequency, milliseconds = loop[(first + j) % len(loop)]
            heard = shared_table.heard_hz(frequency)
            length = (following.start - tone.start) * 1000
            print("%s: %.3f Hz (%.3f expected), %.1f ms (%d expected)"
                  % (name, tone.frequency, heard, length, milliseconds),
                  file=sys.stderr)
            span = tone.crossings[-2] - tone.crossings[1]
            self.assertAlmostEqual(
                tone.frequency, heard,
                delta=heard * PITCH_SAMPLES / (rate * span))
            self.assertAlmostEqual(
                length, milliseconds,
                delta=milliseconds * LENGTH_TOLERANCE + LENGTH_SLACK_MS)
        # Continuous: no period anywhere longer than the lowest pitch's.
        lowest = min(shared_table.heard_hz(f) for f, _ in loop)
        self.assertLess(longest_period(crossings), 1.5 / lowest,
                        "a gap in the tone")

    def loop_index(self, loop, frequency):
        for i, (f, _) in enumerate(loop):
            if abs(shared_table.heard_hz(f) - frequency) < 0.01 * frequency:
                return i
        self.fail("%.3f Hz is none of the loop's tones" % frequency)
