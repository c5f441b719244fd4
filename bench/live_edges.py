#!/usr/bin/env python3
"""The live player at its edges on the null sink of a private PulseAudio
server and of a private PipeWire (its PulseAudio service), side by side
with sox in one run: the stop file and ESC beyond a PC's line
boundary (in sound time, at random moments and aimed just before one), how
often that costs a whole line more, the first sound, the process
start, the CPU of the player and of the server for it, their wake-ups per
second, the cost per line of lines that take no time and how long a burst
of them is heard.  Figures are printed, never judged.

Usage: live_edges.py BUILD_DIR [OTHER_PLAYER ...]   (each player in turn;
exit 77 when no server can run here)

LIVE_EDGES_SERVERS names the servers ("pulseaudio", "pipewire"; both by
default); one that cannot run here is said and left out.  The CPU and
wake-ups of the servers are those of every process of theirs that works
for the stream: pulseaudio; PipeWire, WirePlumber and pipewire-pulse.

Each player runs four ways: on the server and through ALSA's `pulse`
route into it, each with the realtime rights the bench has and without
them (as most users run it: testkit.rights); sox beside it both ways.
LIVE_EDGES_WAYS limits them ("server", "alsa", "rights", "ordinary":
e.g. "server ordinary" runs the server without rights only).

With LIVE_EDGES_SERVER_PIDS set, the figures are taken on the server the
environment already names (PULSE_SERVER, another kind of server such as
PipeWire's pulse service) with a null sink named "tst" on it, and the CPU
and wake-ups of those processes count as the server's.
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

import zero_lines  # noqa: E402
from testkit import rights  # noqa: E402

TRIALS = 8


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def switches(pid):
    """Context switches of every thread of `pid`: its wake-ups and more."""
    total = 0
    for status in glob.glob("/proc/%d/task/*/status" % pid):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches",
                                        "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def load(pids, seconds):
    """(CPU share, switches per second) of each of `pids` over `seconds`."""
    before = [(cpu_seconds(p), switches(p)) for p in pids]
    at = time.monotonic()
    time.sleep(seconds)
    spent = time.monotonic() - at
    return [((cpu_seconds(p) - c) / spent, (switches(p) - w) / spent)
            for p, (c, w) in zip(pids, before)]


class Way:
    """How a program is run: through `route` ("server" or "alsa"), with
    the rights the bench has or not (`ordinary`)."""

    def __init__(self, route, ordinary, server):
        self.route = route
        self.ordinary = ordinary
        self.prefix = rights.without_realtime() if ordinary else []
        self.variables = server.alsa_route() if route == "alsa" else {}

    def name(self):
        return "%s, %s" % ("through ALSA's pulse route" if self.route ==
                           "alsa" else "on the server",
                           "without realtime rights" if self.ordinary else
                           "with the bench's rights")


def ways(server):
    asked = os.environ.get("LIVE_EDGES_WAYS", "").split()
    routes = [r for r in ("server", "alsa") if r in asked] or ["server",
                                                                "alsa"]
    if not hasattr(server, "alsa_route"):
        routes = ["server"]
    kinds = [k for k in ("rights", "ordinary") if k in asked] or [
        "rights", "ordinary"]
    return [Way(route, kind == "ordinary", server) for route in routes
            for kind in kinds]


def start(command, server, directory, script=None, way=None):
    if script is not None:
        with open(os.path.join(directory, "play.ra"), "wb") as f:
            f.write(script)
    env = dict(server.env)
    env.pop("TONESCRIPT_TEST_OUTPUT", None)
    if way is not None:
        env.update(way.variables)
        command = way.prefix + command
    return subprocess.Popen(command, cwd=directory, env=env,
                            stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def sox_command(seconds, way):
    from testkit import pulse as tp
    device = ["-t", "alsa", "default"] if way.route == "alsa" else [
        "-t", "pulseaudio", tp.SINK]
    return ["sox", "-q", "-n"] + device + ["synth", str(seconds), "square",
                                           "440", "vol", "0.25"]


def first_sound(tp, server, directory, command, way, runs=9):
    """Median ms from the start of `command` to the first sound heard."""
    firsts = []
    for _ in range(runs):
        recording = tp.MonitorRecording(server.env)
        recording.start()
        time.sleep(0.2)
        began = time.monotonic()
        process = start(command, server, directory, way=way)
        time.sleep(0.5)
        tp.stop_process(process)
        samples, origin = recording.stop()
        onset = tp.ToneAnalysis(samples).onset
        if onset is not None:
            firsts.append((origin + onset / tp.RATE - began) * 1000)
    return statistics.median(firsts) if firsts else float("nan")


def process_start(command, runs=20):
    """Median ms of `command --version`."""
    times = []
    for _ in range(runs):
        began = time.monotonic()
        subprocess.run(command + ["--version"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append((time.monotonic() - began) * 1000)
    return statistics.median(times)


def burst(tp, server, directory, player, way):
    """(µs per line as heard, µs per line as the script is read, ms the
    burst's pitches are heard per pass) for passes of 100,000 lines that
    take no time and two 10 ms lines.  The heard passes are told apart by
    their 10 ms line of 1000 Hz, which the recording may miss; the read ones
    by the bytes the player has read (bench/zero_lines.py)."""
    lines = ["TONE 300 0", "TONE 600 0"] * 50000 + ["TONE 1000 1",
                                                    "TONE 500 1"]
    read = []

    def time_passes(process):
        ends, _ = zero_lines.pass_ends(process.pid, time.monotonic(), 6)
        read.extend(b - a for a, b in zip(ends, ends[1:]))

    samples, _, _ = tp.play_and_record(directory, server, tp.crlf(*lines), 1,
                                       on_started=time_passes,
                                       program=player,
                                       variables=way.variables,
                                       prefix=way.prefix)
    segments = tp.ToneAnalysis(samples).segments
    starts = [s.start for s in segments
              if abs(s.hz / tp.heard_hz(1000) - 1) < 0.01]
    heard = sum(s.end - s.start for s in segments
                if abs(s.hz / tp.heard_hz(300) - 1) < 0.01 or
                abs(s.hz / tp.heard_hz(600) - 1) < 0.01)
    passes = [(b - a) / tp.RATE for a, b in zip(starts, starts[1:])]
    if not passes:
        return float("nan"), float("nan"), float("nan")
    per_line = (statistics.median(passes) - 0.02) / 100000 * 1e6
    return (per_line, zero_lines.per_line_us(statistics.median(read)),
            heard / tp.RATE * 1000 / max(1, len(passes) + 1))


# Requests aimed this many ms before a boundary of 300 ms lines: between
# the player's own look for the line and the moment the line sounds.
AIMED_MS = (1, 3, 5, 7, 9, 11)


def figures_of(extras, line_ms):
    """(median, max, whole extra lines) of `extras`; the last None on lines
    short enough for a stop one line later to be within what is allowed."""
    whole = sum(1 for extra in extras if extra >= line_ms / 2)
    return (statistics.median(extras), max(extras),
            whole if line_ms > 20 else None)


def stop_extras(tp, server, directory, player, way):
    """Extras beyond a PC's boundary by (line ms, by ESC, aimed)."""
    from testkit import stop_timing

    def extras(line_ms, by_key, aims):
        found = []
        for aim in aims:
            try:
                found.append(stop_timing.stop_extra(
                    server, directory, line_ms, by_key, player, aim=aim,
                    variables=way.variables, prefix=way.prefix)[0])
            except RuntimeError as failure:
                print("  a trial failed: %s" % failure, flush=True)
        return found or [float("nan")]

    figures = {}
    for line_ms in (10, 300):
        for by_key in (False, True):
            figures[(line_ms, by_key, False)] = figures_of(
                extras(line_ms, by_key, [None] * TRIALS), line_ms)
    for by_key in (False, True):
        figures[(300, by_key, True)] = figures_of(
            extras(300, by_key, AIMED_MS), 300)
    return figures


class RunningServer:
    """A server already running, as the environment names it."""

    name = "the running server"

    def __init__(self, tp, pids):
        self.env = dict(os.environ, PULSE_SINK=tp.SINK)
        self.server_pids = pids

    def pids(self):
        return self.server_pids

    def stop(self):
        pass


def server_pids(server):
    return server.pids()


def print_tone_load(tp, server, process):
    """The CPU and wake-ups of `process` playing a long tone, and of the
    server for it, over 10 s past its start-up; stops it."""
    try:
        time.sleep(1.0)
        figures = load([process.pid] + server_pids(server), 10)
    finally:
        tp.stop_process(process)
    cpu, wakes = figures[0]
    server_cpu = sum(f[0] for f in figures[1:])
    server_wakes = sum(f[1] for f in figures[1:])
    print("  10 s tone: CPU %.2f %% (server %.2f %%), wake-ups %.0f/s "
          "(server %.0f/s)" % (100 * (cpu + server_cpu), 100 * server_cpu,
                               wakes, server_wakes))


def report(name, tp, server, directory, player, way):
    print("== %s, %s" % (name, way.name()), flush=True)
    for (line_ms, by_key, aimed), (median, worst, whole) in stop_extras(
            tp, server, directory, player, way).items():
        trials = len(AIMED_MS) if aimed else TRIALS
        more = "" if whole is None else "; a whole line more in %d of %d" % (
            whole, trials)
        print("  %-9s on %3d ms lines%s, extra beyond a PC's boundary: "
              "median %5.1f ms, max %5.1f ms%s"
              % ("ESC" if by_key else "stop file", line_ms,
                 " aimed just before one" if aimed else "", median, worst,
                 more))
    print("  first sound: median %.1f ms" % first_sound(
        tp, server, directory, [player, "play.ra"], way))
    print("  process start (--version): median %.1f ms" % process_start(
        [player]))
    print_tone_load(tp, server, start([player, "play.ra"], server, directory,
                                      tp.crlf("TONE 440 6000"), way))
    per_line, read, heard = burst(tp, server, directory, player, way)
    print("  zero-time lines: %.2f µs a line heard, %.2f µs read; a burst's "
          "pitches heard %.0f ms a pass" % (per_line, read, heard),
          flush=True)


def report_sox(tp, server, directory, way):
    if shutil.which("sox") is None:
        print("== sox: not installed")
        return
    print("== sox, %s" % way.name())
    print("  first sound: median %.1f ms" % first_sound(
        tp, server, directory, sox_command(1, way), way))
    print("  process start (--version): median %.1f ms" % process_start(
        ["sox"]))
    print_tone_load(tp, server, start(sox_command(60, way), server,
                                      directory, way=way))
    if way.route == "alsa" and shutil.which("aplay") is not None:
        print("== aplay, %s" % way.name())
        print_tone_load(tp, server, start(
            ["aplay", "-q", "-t", "raw", "-f", "S16_LE", "-r", "48000",
             "/dev/zero"], server, directory, way=way))


def server_kinds():
    from testkit import pipewire, pulse
    kinds = {"pulseaudio": pulse.PulseServer,
             "pipewire": pipewire.PipeWireServer}
    asked = os.environ.get("LIVE_EDGES_SERVERS", "").split()
    return [kinds[name] for name in asked if name in kinds] or list(
        kinds.values())


def start_server(tp, kind):
    """(a started server of `kind`, its new folder), or None where it
    cannot run here (said)."""
    directory = tempfile.mkdtemp(prefix="live-edges-")
    server = kind(directory)
    try:
        server.start()
    except (tp.ServerUnavailable, subprocess.SubprocessError) as reason:
        print("=== no %s server: %s" % (kind.name, reason))
        shutil.rmtree(directory, ignore_errors=True)
        return None
    return server, directory


def run_on(tp, server, directory, players):
    print("=== on %s" % server.name, flush=True)
    try:
        for way in ways(server):
            for player in players:
                report(player, tp, server, directory, player, way)
            report_sox(tp, server, directory, way)
    finally:
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.environ["TONESCRIPT_BUILD"] = os.path.abspath(sys.argv[1])
    from testkit import pulse as tp
    players = [os.path.join(os.path.abspath(sys.argv[1]), "tonescript")]
    players += [os.path.abspath(p) for p in sys.argv[2:]]
    running = os.environ.get("LIVE_EDGES_SERVER_PIDS")
    if running:
        server = RunningServer(tp, [int(pid) for pid in running.split()])
        run_on(tp, server, tempfile.mkdtemp(prefix="live-edges-"), players)
        return
    ran = False
    for kind in server_kinds():
        started = start_server(tp, kind)
        if started is not None:
            run_on(tp, *started, players)
            ran = True
    if not ran:
        sys.exit(77)


if __name__ == "__main__":
    main()
