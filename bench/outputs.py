#!/usr/bin/env python3
"""The player's start and its outputs beside a server, for one or more
builds side by side: process start (`--version`, median of 200, beside
sox), the shared libraries loaded at start and while it plays on a sound
server, the SIGTERM sent 1 and 3 ms after exec (how many of 10 end with the
break's 255), the first sound on the server beside sox's (median and range
of 25, each player and sox in turn), and through ALSA's `pulse` route into
a private server (the player's own connection pointed nowhere): first
sound (median and range of 9), the worst line-length error of the first
two passes, and the stop
file's extra beyond a PC's line boundary (median and worst of 6), also
with the stop file and ESC aimed at the moments between the player's look
and the sound reaching the line's start.

Usage: outputs.py BUILD_DIR [BUILD_DIR...]   (prints a table; the ALSA
figures are left out where no PulseAudio server can run)

The first sound is read off the sink's monitor: a sample's place in the
recording is when the sink rendered it, some milliseconds before it would
play, so a figure near 0 (or below) says the sound came at once.
"""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))

from testkit import pulse as tp  # noqa: E402
from testkit import stop_timing  # noqa: E402

# Silent for this build and for the builds before the test output (SDL).
SILENT = dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull,
              SDL_AUDIODRIVER="dummy")


def start_ms(command, runs=200):
    times = []
    for _ in range(runs):
        began = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - began)
    return statistics.median(times) * 1000


def linked(player):
    listed = subprocess.run(["ldd", player], capture_output=True, text=True)
    return sum(1 for line in listed.stdout.splitlines() if "=>" in line or
               line.strip().startswith("/"))


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid) as f:
        return len({line.split()[-1] for line in f
                    if ".so" in line.split()[-1]})


def libraries_while_playing(player, directory, env):
    with open(os.path.join(directory, "page.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 100"))
    process = subprocess.Popen([player], cwd=directory, env=env,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    count = mapped_libraries(process.pid)
    tp.stop_process(process)
    return count


def early_sigterms(player, directory, delay):
    with open(os.path.join(directory, "page.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 100"))
    ended = 0
    for _ in range(10):
        process = subprocess.Popen([player], cwd=directory, env=SILENT,
                                   stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(delay)
        process.send_signal(signal.SIGTERM)
        ended += process.wait(10) == 255
    return ended


def sox_command(seconds):
    return ["sox", "-q", "-n", "-t", "pulseaudio", tp.SINK, "synth",
            str(seconds), "square", "440", "vol", "0.25"]


def first_sound(server, directory, command):
    """Ms from the start of `command` to the first sound heard on the
    server's sink, or None when nothing was heard."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 100"))
    recording = tp.MonitorRecording(server.env)
    recording.start()
    process = None
    try:
        time.sleep(0.2)
        env = dict(server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        began = time.monotonic()
        process = subprocess.Popen(command, cwd=directory, env=env,
                                   stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(0.5)
    finally:
        tp.stop_process(process)
        samples, origin = recording.stop()
    onset = tp.ToneAnalysis(samples).onset
    return None if onset is None else (origin + onset / tp.RATE - began) * 1000


def first_sounds(server, directory, commands, runs=25):
    """The first sounds of each of `commands`, taken in turn `runs` times."""
    firsts = [[] for _ in commands]
    for _ in range(runs):
        for heard, command in zip(firsts, commands):
            ms = first_sound(server, directory, command)
            if ms is not None:
                heard.append(ms)
    return firsts


def median_range(figures):
    if not figures:
        return "silent"
    return "%.1f (%.1f-%.1f) ms" % (statistics.median(figures),
                                    min(figures), max(figures))


def through_alsa(player, directory, server, runs=9):
    firsts, worst = [], 0.0
    # The recording runs the player of the build named here.
    os.environ["TONESCRIPT_BUILD"] = os.path.dirname(player)
    for _ in range(runs):
        samples, origin, started = tp.play_and_record(
            directory, server, tp.PASS_SCRIPT, 1.2,
            variables=server.alsa_route())
        analysis = tp.ToneAnalysis(samples)
        if analysis.onset is None:
            continue
        firsts.append((origin + analysis.onset / tp.RATE - started) * 1000)
        for index, segment in enumerate(analysis.segments[:10]):
            ms = tp.PASS_TONES[index % len(tp.PASS_TONES)][1]
            worst = max(worst, abs((segment.end - segment.start) * 1000 /
                                   tp.RATE - ms))
    return firsts, worst


def alsa_stop(player, directory, server, line_ms, trials=6):
    """The stop file's extra beyond a PC's boundary through ALSA's route:
    (median, max) ms."""
    extras = [stop_timing.stop_extra(server, directory, line_ms, False,
                                     player=player,
                                     variables=server.alsa_route())[0]
              for _ in range(trials)]
    return statistics.median(extras), max(extras)


# Requests aimed this many ms before a boundary of 300 ms lines, as the
# recording places it: between the player's own look for the line, about
# its lag (20 to 30 ms) before, and the boundary.
ALSA_AIMED_MS = (2, 6, 10, 14, 18, 22)


def alsa_stop_aimed(player, directory, server, by_key):
    """The stop file or ESC through ALSA's route on 300 ms lines, aimed
    just after the player's look and before the sound reaches the line's
    start (where a look only at the player's time costs a whole line):
    (median, max) ms beyond the PC's boundary."""
    extras = [stop_timing.stop_extra(server, directory, 300, by_key,
                                     player=player, aim=aim_ms,
                                     variables=server.alsa_route())[0]
              for aim_ms in ALSA_AIMED_MS]
    return statistics.median(extras), max(extras)


def main():
    builds = sys.argv[1:] or ["build"]
    players = [os.path.abspath(os.path.join(b, "tonescript")) for b in builds]
    directory = tempfile.mkdtemp(prefix="tonescript-bench-outputs-")
    server = tp.PulseServer(directory)
    try:
        server.start()
    except tp.ServerUnavailable as reason:
        print("no sound server here (%s): ALSA figures left out" % reason)
        server = None
    try:
        rows = [("process start (--version), median", "%.2f ms",
                 lambda p: start_ms([p, "--version"]))]
        if shutil.which("ldd") is not None:
            rows.append(("shared libraries linked (ldd)", "%d", linked))
        rows.append(("SIGTERM 1 ms after exec: 255 of 10", "%d",
                     lambda p: early_sigterms(p, directory, 0.001)))
        rows.append(("SIGTERM 3 ms after exec: 255 of 10", "%d",
                     lambda p: early_sigterms(p, directory, 0.003)))
        if server is not None:
            rows.append(("shared libraries mapped, on the server", "%d",
                         lambda p: libraries_while_playing(
                             p, directory, dict(server.env))))
        print("%-44s" % "figure" + "".join("%18s" % b for b in builds))
        for name, form, measure in rows:
            print("%-44s" % name +
                  "".join("%18s" % (form % measure(p)) for p in players))
        if sox := shutil.which("sox"):
            print("%-44s %17.2f ms" % ("sox --version, median",
                                       start_ms([sox, "--version"])))
        if server is not None:
            commands = [[p, "play.ra"] for p in players]
            sox = shutil.which("sox")
            if sox:
                commands.append(sox_command(1))
            firsts = first_sounds(server, directory, commands)
            print("%-44s" % "first sound on the server, median (range)" +
                  "".join("%24s" % median_range(f)
                          for f in firsts[:len(players)]))
            if sox:
                print("%-44s%24s" % ("sox: first sound on the server",
                                     median_range(firsts[-1])))
            figures = [through_alsa(p, directory, server) for p in players]
            print("%-44s" % "through ALSA: first sound, median (range)" +
                  "".join("%24s" % median_range(f) for f, _ in figures))
            print("%-44s" % "through ALSA: first lines, worst error" +
                  "".join("%18s" % ("%.2f ms" % w) for _, w in figures))
            for line_ms in (10, 300):
                stops = [alsa_stop(p, directory, server, line_ms)
                         for p in players]
                print("%-44s" % ("through ALSA: stop extra, %d ms lines"
                                 % line_ms) +
                      "".join("%18s" % ("%.0f / %.0f ms" % s) for s in stops))
            for by_key, name in ((False, "stop file"), (True, "ESC")):
                stops = [alsa_stop_aimed(p, directory, server, by_key)
                         for p in players]
                print("%-44s" % ("through ALSA: %s aimed, 300 ms lines" % name)
                      + "".join("%18s" % ("%.0f / %.0f ms" % s)
                                for s in stops))
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
