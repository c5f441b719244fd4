"""MIDI files for the import's tests: made with midiutil (Debian's
python3-midiutil), or byte by byte for what midiutil does not write
(running status, SMPTE time, damaged files)."""

import struct
import sys

try:
    from midiutil import MIDIFile
except ImportError:
    # Debian installs it for its own interpreter; it is pure Python.
    sys.path.append("/usr/lib/python3/dist-packages")
    from midiutil import MIDIFile

__all__ = ["MIDIFile", "midi_bytes", "smf", "track_chunk", "vlq"]


def midi_bytes(midi):
    """The file a MIDIFile writes."""
    import io
    out = io.BytesIO()
    midi.writeFile(out)
    return out.getvalue()


def vlq(number):
    """A variable-length quantity, as delta times are written."""
    out = [number & 0x7F]
    number >>= 7
    while number:
        out.insert(0, 0x80 | (number & 0x7F))
        number >>= 7
    return bytes(out)


def track_chunk(events, end=True):
    """An MTrk chunk of (delta ticks, event bytes), with an end of track."""
    body = b"".join(vlq(delta) + data for delta, data in events)
    if end:
        body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(tracks, division=96, format_=1):
    """A whole file of the given track chunks."""
    return (b"MThd" + struct.pack(">IHHH", 6, format_, len(tracks), division)
            + b"".join(tracks))
