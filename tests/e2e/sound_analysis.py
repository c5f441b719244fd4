"""Reading recorded output: samples, segments of steady pitch, and the pitch
of each from its zero crossings."""

import struct


def float32_samples(data):
    return struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])


def s16_samples(data):
    return [v / 32768.0 for v in
            struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])]


def rising_crossings(samples, start=0, end=None):
    """Times (in samples, interpolated) where the wave rises through 0."""
    end = len(samples) if end is None else end
    times = []
    for i in range(max(start, 1), end):
        a, b = samples[i - 1], samples[i]
        if a < 0 <= b:
            times.append(i - 1 + a / (a - b))
    return times


def pitch(samples, rate, start=0, end=None):
    """The mean frequency over the whole periods between `start` and `end`."""
    times = rising_crossings(samples, start, end)
    if len(times) < 3:
        return 0.0
    return (len(times) - 1) * rate / (times[-1] - times[0])


def first_sound(samples, threshold=0.01):
    """The index of the first sample that is not silence, or None."""
    for i, v in enumerate(samples):
        if abs(v) > threshold:
            return i
    return None
