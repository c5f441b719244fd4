#!/usr/bin/env python3
"""A break in every phase of the live player on a private PulseAudio null
sink: SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE sent by another process,
SIGINT and Ctrl-C typed on its terminal, sent in the start-up, the first
buffer, the wait for the last sound after a stop file (the server
healthy, frozen or killed), and while the server is gone and back.  Prints, for each phase and break, the exit statuses and
the time from the break to the player's end (median and max).
Figures are printed, never judged.

Usage: signal_phases.py BUILD_DIR [TRIALS]   (default 5 trials; exit 77
when no PulseAudio server can run here)
"""

import collections
import os
import shutil
import signal
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "tests", "pylib"))


def statuses(codes):
    """"255", or each status with its count where they differ."""
    counted = collections.Counter(
        "hang" if code is None else str(code) for code in codes)
    if len(counted) == 1:
        return next(iter(counted))
    return ", ".join("%s x%d" % item for item in sorted(counted.items()))


def trial(phase, a_break, server, directory):
    """(status, ms from the break to the end) of one break in `phase`."""
    from testkit.signal_phases import PhaseUnreached
    try:
        player = phase.enter(server, directory, a_break)
    except PhaseUnreached as reason:
        print("  %s: %s" % (phase.name, reason), file=sys.stderr)
        return "unreached", None
    try:
        player.send(a_break.how)
        status, ms, sleeps = player.wait_for_end()
        if os.environ.get("SLEEPS"):
            print("   ", phase.name, a_break.name, status, ms, sleeps)
        return status, ms
    finally:
        phase.leave(server)
        player.close()


def report(server, directory, trials):
    from testkit import signal_phases as sp
    names = [a_break.name for a_break in sp.BREAKS]
    print("| phase | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for phase in sp.PHASES:
        cells = []
        for a_break in sp.BREAKS:
            runs = [trial(phase, a_break, server, directory)
                    for _ in range(trials)]
            times = [ms for _, ms in runs if ms is not None]
            cell = statuses([status for status, _ in runs])
            if times:
                cell += ", %.1f / %.1f ms" % (statistics.median(times),
                                              max(times))
            cells.append(cell)
        print("| %s | %s |" % (phase.name, " | ".join(cells)), flush=True)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    os.environ["TONESCRIPT_BUILD"] = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    from testkit import pulse as tp
    from testkit.signal_phases import unseen_reason
    if unseen_reason() is not None:
        print("the phases cannot be told: %s" % unseen_reason())
        sys.exit(77)
    server, directory = tp.benchmark_server("signal-phases-")
    print("Exit status and ms from the break to the end (median / max of "
          "%d)" % trials)
    print()
    try:
        report(server, directory, trials)
    finally:
        if server.process is not None:
            os.kill(server.process.pid, signal.SIGCONT)
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
