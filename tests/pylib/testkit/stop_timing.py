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
               settle=(0.5, 1.0), variables=None):
    """Plays lines of `line_ms`, requests the stop (the stop file, or ESC on
    a pseudo-terminal) at a random moment `settle` seconds in, with
    `variables` added to the player's environment, and gives
    (extra ms beyond the PC's boundary, ms the request came before that
    boundary, exit status)."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(alternating(line_ms))
    recording = tp.MonitorRecording(server.env)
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
            [player or tp.PLAYER, "play.ra"], cwd=directory, env=env,
            stdin=slave if by_key else subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=terminal.controlled_by(slave))
        if by_key and terminal.wait_for_key_mode(slave) is None:
            raise RuntimeError("the terminal never left canonical mode")
        time.sleep(random.uniform(*settle))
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
    extra, before = extra_beyond_boundary(samples, origin, requested)
    return extra, before, status


def extra_beyond_boundary(samples, origin, requested):
    """How far beyond the first line boundary heard at or after the
    monotonic moment `requested` the recording falls silent, and how long
    before that boundary the request came, in ms."""
    analysis = tp.ToneAnalysis(samples)
    segments = analysis.segments
    if not segments:
        raise RuntimeError("nothing was heard")
    at = (requested - origin) * tp.RATE
    boundaries = [s.start for s in segments[1:]] + [segments[-1].end]
    boundary = next((b for b in boundaries if b >= at), boundaries[-1])
    return ((segments[-1].end - boundary) * 1000 / tp.RATE,
            (boundary - at) * 1000 / tp.RATE)
