"""The spectrum of a stretch of samples, without numpy: a Hann window and
a radix-2 FFT, enough to say what frequencies a render holds."""

import cmath
import math


def _fft(values):
    n = len(values)
    if n == 1:
        return values
    even, odd = _fft(values[0::2]), _fft(values[1::2])
    out = [0j] * n
    for k in range(n // 2):
        twiddle = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + twiddle, even[k] - twiddle
    return out


def magnitudes(samples, start, size=4096):
    """(frequency of the bin in units of the rate, magnitude) for the
    `size` samples from `start`, Hann-windowed; `size` a power of two."""
    window = [samples[start + i] * (0.5 - 0.5 * math.cos(2 * math.pi * i /
                                                          size))
              for i in range(size)]
    return [(k / size, abs(value))
            for k, value in enumerate(_fft(window)[:size // 2])]


def loudest_below(samples, rate, start, limit_hz, size=4096):
    """The strongest bin below `limit_hz` in the stretch at `start`."""
    return max(magnitude for fraction, magnitude in
               magnitudes(samples, start, size) if fraction * rate < limit_hz)


def decibels(ratio):
    return 20 * math.log10(ratio) if ratio > 0 else -math.inf
