"""Reading recorded sound: WAV files (the render's output, DOSBox's
capture), the raw float32 of the player's test output and the raw 16-bit samples
of a sound server's recorder."""

import array
import struct
import sys


class Wave:
    """A WAV file's rate, channel count and sample width; `samples`, its
    first channel; `declared_frames`, the frames its header names."""

    def __init__(self, rate, channels, bits, samples, declared_frames):
        self.rate, self.channels, self.bits = rate, channels, bits
        self.samples, self.declared_frames = samples, declared_frames


def read_wave(path):
    """The 16-bit PCM RIFF file `path`.  The samples run to the end of the
    file whatever its header says, since a recorder stopped abruptly may
    leave the sizes unset: compare `declared_frames` where the header
    matters."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file: %s" % path)
    position, rate, channels, bits = 12, None, None, None
    while position + 8 <= len(data):
        chunk, size = struct.unpack_from("<4sI", data, position)
        body = position + 8
        if chunk == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from(
                "<HHIIHH", data, body)
            if bits != 16:
                raise ValueError("%d-bit samples in %s" % (bits, path))
        elif chunk == b"data":
            if channels is None:
                raise ValueError("no fmt chunk before the data in %s" % path)
            end = len(data) - (len(data) - body) % (2 * channels)
            samples = s16_samples(data[body:end])
            return Wave(rate, channels, bits, samples[::channels],
                        size // (2 * channels))
        position = body + size + (size & 1)
    raise ValueError("no data chunk in %s" % path)


def s16_samples(data):
    """Little-endian 16-bit samples; a trailing odd byte is dropped."""
    samples = array.array("h")
    samples.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def read_test_output(path):
    """The float32 samples the player's test output wrote to `path` (no header)."""
    with open(path, "rb") as f:
        data = f.read()
    samples = array.array("f")
    samples.frombytes(data[:len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples
