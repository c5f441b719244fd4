#!/usr/bin/env python3
"""A player without realtime rights beside the system's realtime service,
for one or more builds side by side: the first sound on a private
PulseAudio server (median and range of 15, each build in turn) with no
system bus, with a bus that takes the connection and never answers, and
with RealtimeKit on a private bus (testkit.realtime_kit); and the policy
the sound thread and the player's thread run at in each case.

Usage: realtime_kit.py BUILD_DIR [BUILD_DIR...]   (run as root: the service
runs as root, the player without CAP_SYS_NICE; exits 77, having said why,
where it cannot run)
"""

import os
import re
import shutil
import socket
import sys
import tempfile
import time
import types

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "pylib"))
sys.path.insert(0, here)

from outputs import first_sounds, median_range  # noqa: E402
from testkit import pulse as tp  # noqa: E402
from testkit import realtime_kit, rights  # noqa: E402

POLICIES = {os.SCHED_OTHER: "OTHER", os.SCHED_FIFO: "FIFO",
            os.SCHED_RR: "RR"}


def policies(player, directory, env):
    """How the player's threads run while it plays: each distinct
    policy/priority/nice, with the count of threads."""
    import subprocess
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(tp.crlf("TONE 440 100"))
    process = subprocess.Popen(rights.without_realtime() + [player, "play.ra"],
                               cwd=directory, env=env,
                               stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    seen = {}
    for name in os.listdir("/proc/%d/task" % process.pid):
        thread = int(name)
        try:
            policy = os.sched_getscheduler(thread)
            shown = "%s%s/%d/nice %d" % (
                POLICIES.get(policy & ~os.SCHED_RESET_ON_FORK, "?"),
                "+reset" if policy & os.SCHED_RESET_ON_FORK else "",
                os.sched_getparam(thread).sched_priority,
                os.getpriority(os.PRIO_PROCESS, thread))
        except OSError:
            continue
        seen[shown] = seen.get(shown, 0) + 1
    tp.stop_process(process)
    return ", ".join("%d× %s" % (n, s) for s, n in sorted(seen.items()))


def silent_bus(directory):
    path = os.path.join(directory, "silent_bus")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(64)
    return listener, "unix:path=" + path


def main():
    builds = sys.argv[1:] or ["build"]
    reason = rights.without_realtime_unavailable()
    if reason or os.geteuid() != 0:
        print("left out: %s" % (reason or "the service runs as root"))
        return 77
    players = [os.path.abspath(os.path.join(b, "tonescript")) for b in builds]
    directory = tempfile.mkdtemp(prefix="tonescript-bench-rtkit-")
    os.chmod(directory, 0o711)
    server = tp.PulseServer(directory)
    service = realtime_kit.RealtimeService(directory)
    listener = None
    try:
        try:
            server.start()
        except tp.ServerUnavailable as reason:
            print("no sound server here (%s)" % reason)
            return 77
        listener, silent = silent_bus(directory)
        cases = [("no bus", "unix:path=" + os.path.join(directory, "none")),
                 ("silent bus", silent)]
        try:
            service.start()
            cases.append(("RealtimeKit", service.address))
        except realtime_kit.ServiceUnavailable as reason:
            print("RealtimeKit left out: %s" % reason)
        print("%-36s" % "without realtime rights" +
              "".join("%24s" % b for b in builds))
        for name, address in cases:
            env = dict(server.env, DBUS_SYSTEM_BUS_ADDRESS=address)
            env.pop("TONESCRIPT_TEST_OUTPUT", None)
            rig = types.SimpleNamespace(env=env)
            commands = [rights.without_realtime() + [p, "play.ra"]
                        for p in players]
            firsts = first_sounds(rig, directory, commands, runs=15)
            print("%-36s" % ("first sound, " + name) +
                  "".join("%24s" % median_range(f) for f in firsts))
            for build, player in zip(builds, players):
                print("  threads of %s, %s: %s" % (
                    build, name, policies(player, directory, env)))
        if os.path.exists(service.log):
            made = re.findall(r"Successfully made .*", service.log_text())
            print("RealtimeKit granted %d requests" % len(made))
    finally:
        service.stop()
        if listener is not None:
            listener.close()
        server.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
