"""Where the player falls silent after a stop request, against where a PC
would: a PC looks for the stop file just before each line as it sounds and
reads ESC just after, so it falls silent at the first line boundary, in
sound time, at or after the request.  Measured on a recording of a private
server's null sink (testkit.pulse)."""

import os
import random
import subprocess
import time

from testkit import pulse as tp
from testkit import terminal

# The scripts the stop is tried on: two pitches in turn, lines of `ms`.
def alternating(ms):
    return tp.crlf("TONE 440 %d" % (ms // 10), "TONE 880 %d" % (ms // 10))


def stop_extra(server, directory, line_ms, by_key, player=None,
               settle=(0.5, 1.0), variables=None, aim=None, prefix=(),
               latency_ms=10):
    """Plays lines of `line_ms`, requests the stop (the stop file, or ESC on
    a pseudo-terminal) at a random moment `settle` seconds in (or, with
    `aim`, that many ms before the first boundary heard after it), with
    `variables` added to the player's environment, its command after
    `prefix` (testkit.rights), the sink's monitor recorded at
    `latency_ms`, and gives
    (extra ms beyond the PC's boundary, ms the request came before that
    boundary, exit status)."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(alternating(line_ms))
    recording = tp.MonitorRecording(server.env, latency_ms=latency_ms)
    recording.start()
    master, slave = terminal.open_terminal() if by_key else (None, None)
    stop_file = os.path.join(directory, tp.STOP_FILE)
    process = None
    try:
        time.sleep(0.3)
        env = dict(server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        env.update(variables or {})
        process = subprocess.Popen(
            list(prefix) + [player or tp.PLAYER, "play.ra"], cwd=directory,
            env=env,
            stdin=slave if by_key else subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=terminal.controlled_by(slave))
        if by_key and terminal.wait_for_key_mode(slave) is None:
            raise RuntimeError("the terminal never left canonical mode")
        time.sleep(random.uniform(*settle))
        if aim is not None:
            wait_for_boundary(recording, line_ms, aim)
        requested = time.monotonic()
        if by_key:
            os.write(master, b"\x1b")
        else:
            open(stop_file, "wb").close()
        status = process.wait(10)
        time.sleep(0.2)
    finally:
        tp.stop_process(process)
        samples, origin = recording.stop()
        if os.path.exists(stop_file):
            os.remove(stop_file)
        for fd in (master, slave):
            if fd is not None:
                os.close(fd)
    extra, before = extra_beyond_boundary(samples, origin, requested,
                                          line_ms)
    return extra, before, status


def wait_for_boundary(recording, line_ms, before_ms):
    """Sleeps until `before_ms` before a line boundary, in sound time, as
    the recording so far places the boundaries (lines of `line_ms` from the
    last one heard)."""
    samples, origin = recording.so_far()
    segments = tp.ToneAnalysis(samples).segments
    if len(segments) < 2:
        raise RuntimeError("no line boundary heard yet")
    heard = origin + segments[-1].start / tp.RATE
    boundary = heard + line_ms / 1000
    while boundary - before_ms / 1000 < time.monotonic() + 0.02:
        boundary += line_ms / 1000
    time.sleep(boundary - before_ms / 1000 - time.monotonic())


def extra_beyond_boundary(samples, origin, requested, line_ms):
    """How far beyond the first line boundary heard at or after the
    monotonic moment `requested` the recording falls silent, and how long
    before that boundary the request came, in ms.  The last line heard
    ends a boundary where it is heard whole (to 2 ms, lines of `line_ms`);
    one cut short falls silent before its boundary."""
    analysis = tp.ToneAnalysis(samples)
    segments = analysis.segments
    if not segments:
        raise RuntimeError("nothing was heard")
    at = (requested - origin) * tp.RATE
    last = segments[-1]
    whole = line_ms * tp.RATE / 1000
    last_end = last.end if last.end - last.start > whole - tp.RATE / 500 \
        else last.start + whole
    boundaries = [s.start for s in segments[1:]] + [last_end]
    boundary = next((b for b in boundaries if b >= at), boundaries[-1])
    return ((segments[-1].end - boundary) * 1000 / tp.RATE,
            (boundary - at) * 1000 / tp.RATE)
