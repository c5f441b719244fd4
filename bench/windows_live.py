#!/usr/bin/env python3
"""tonescript.exe under Wine beside the Linux player, through the same
private PulseAudio null sink: the time from the start to the first sound
(Wine's own start included), the line-length error over a long script, the
stop file's extra beyond the PC's boundary on 300 ms lines, and the CPU of
the player (with Wine's server for the Windows one) and of the sound
server while a long tone plays.

Usage: windows_live.py BUILD_DIR [RUNS]   (prints a table; exit 77 when no
PulseAudio server or no Wine can run here)
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wineserver_of(prefix_path):
    """The pid of the wineserver of the prefix, or None."""
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                if b"wineserver" not in f.read():
                    continue
            with open("/proc/%s/environ" % name, "rb") as f:
                if ("WINEPREFIX=" + prefix_path).encode() in f.read():
                    return int(name)
        except OSError:
            continue
    return None


def first_sounds(tp, directory, server, program, variables, runs):
    firsts = []
    for _ in range(runs):
        samples, origin, started = tp.play_and_record(
            directory, server, tp.crlf("TONE 440 30"), 0.9, lead_in=0.2,
            program=program, variables=variables)
        analysis = tp.ToneAnalysis(samples)
        if analysis.onset is not None:
            firsts.append((origin + analysis.onset / tp.RATE - started) * 1000)
    return firsts


def line_errors(tp, directory, server, program, variables):
    """|length - wait| in ms of every line of 399 lines of 10 to 40 ms (the
    last one of another pitch than the first, across the rewind)."""
    pitches = [440, 660, 523, 880, 587, 1000, 349]
    lines, waits = [], []
    for index in range(399):
        count = 1 + (index * 7) % 4
        lines.append("TONE %d %d" % (pitches[index % 7], count))
        waits.append(count * 10)
    samples, _, _ = tp.play_and_record(
        directory, server, tp.crlf(*lines), sum(waits) / 1000 + 1.0,
        program=program, variables=variables)
    segments = tp.ToneAnalysis(samples).segments[:len(waits)]
    return [abs((s.end - s.start) * 1000 / tp.RATE - ms)
            for s, ms in zip(segments, waits)]


def stop_extras(server, directory, program, variables, runs):
    from testkit import stop_timing
    extras = []
    for _ in range(runs):
        extra, before, _ = stop_timing.stop_extra(
            server, directory, 300, False, player=program,
            variables=variables, settle=(1.3, 2.0))
        if before < 5 and extra >= 150:
            extra -= 300
        extras.append(extra)
    for aim in (6, 12, 20):
        extra, _, _ = stop_timing.stop_extra(
            server, directory, 300, False, player=program,
            variables=variables, settle=(1.3, 2.0), aim=aim)
        extras.append(extra)
    return extras


def cpu(tp, directory, server, program, variables, others, seconds=5.0):
    """CPU shares of the player, of `others()` pids, and of the server."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 6000"))
    env = dict(server.env, **variables)
    env.pop("TONESCRIPT_TEST_OUTPUT", None)
    player = subprocess.Popen([program, "play.ra"], cwd=directory, env=env,
                              stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.5)
        pids = [player.pid] + others() + [server.process.pid]
        before = [cpu_seconds(pid) for pid in pids]
        at = time.monotonic()
        time.sleep(seconds)
        spent = time.monotonic() - at
        shares = [(cpu_seconds(pid) - b) / spent
                  for pid, b in zip(pids, before)]
        return sum(shares[:-1]), shares[-1]
    finally:
        tp.stop_process(player)


def row(name, linux, windows):
    print("%-44s %16s %16s" % (name, linux, windows))


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    os.environ["TONESCRIPT_BUILD"] = build
    from testkit import pulse as tp
    from testkit import wine
    missing = wine.wine_missing()
    if missing:
        print("no Wine player: " + missing)
        return 77
    top = tempfile.mkdtemp(prefix="tonescript-bench-wine-")
    server = tp.PulseServer(top)
    try:
        server.start()
    except tp.ServerUnavailable as reason:
        print("no PulseAudio server: %s" % reason)
        return 77
    prefix = wine.Prefix(top)
    try:
        players = {
            "linux": (os.path.join(build, "tonescript"), {}, lambda: []),
            "windows": (prefix.launcher, prefix.variables(),
                        lambda: [p for p in [wineserver_of(prefix.path)]
                                 if p]),
        }
        results = {}
        for kind, (program, variables, others) in players.items():
            firsts = first_sounds(tp, top, server, program, variables, runs)
            errors = line_errors(tp, top, server, program, variables)
            extras = stop_extras(server, top, program, variables, runs)
            shares = cpu(tp, top, server, program, variables, others)
            results[kind] = (firsts, errors, extras, shares)
        print("%-44s %16s %16s" % ("", "Linux player", "tonescript.exe"))
        pick = {k: v for k, v in results.items()}
        row("first sound, ms (median / worst of %d)" % runs,
            *["%.0f / %.0f" % (statistics.median(r[0]), max(r[0]))
              for r in pick.values()])
        row("line error, ms (median / worst of 399)",
            *["%.3f / %.3f" % (statistics.median(r[1]), max(r[1]))
              for r in pick.values()])
        row("stop extra, ms (median / worst of %d)" % (runs + 3),
            *["%.1f / %.1f" % (statistics.median(r[2]), max(r[2]))
              for r in pick.values()])
        row("CPU of the player (+wineserver), %",
            *["%.2f" % (100 * r[3][0]) for r in pick.values()])
        row("CPU of the sound server, %",
            *["%.2f" % (100 * r[3][1]) for r in pick.values()])
    finally:
        prefix.close()
        server.stop()
        import shutil
        shutil.rmtree(top, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
