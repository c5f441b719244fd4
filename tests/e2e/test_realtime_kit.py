"""A player without realtime rights asks the system's realtime service
(RealtimeKit on the system bus) for its sound thread, as sound servers'
clients do: the sound thread runs SCHED_RR from the service, the player's
thread at a raised priority; without a bus every thread runs as ordinary
work; a bus that takes the connection and never answers delays neither the
sound nor the end.  Nothing is said on standard error in any case."""

import os
import re
import socket
import subprocess
import threading
import time
import unittest

from testkit import paths, realtime_kit, rights
from testkit.cases import PlayerTestCase
from testkit.scripts import crlf

# The player's thread asks for the nice level it would set itself.
PLAYER_NICE = -10
# How long the service may take to answer on a busy machine.
SERVICE_SECONDS = 10
# libdbus waits 25 s for a bus's first answer: a player that waited for it
# would take longer than these to sound and to end.
SOUNDS_WITHIN = 10
ENDS_WITHIN = 10


def start_without_rights(case, variables):
    """The player of test case `case` on a script of one tone, without
    realtime rights, under `variables`."""
    case.write("tone.ra", crlf("TONE 440 100"))
    p = subprocess.Popen(
        rights.without_realtime() + [paths.PLAYER, "tone.ra"], cwd=case.dir,
        env=dict(case.env, **variables), stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    case.processes.append(p)
    return p


def thread_ids(pid):
    try:
        return sorted(int(name) for name in os.listdir("/proc/%d/task" % pid))
    except OSError:
        return []


def schedule(thread):
    """(policy, realtime priority, nice) of thread `thread`."""
    return (os.sched_getscheduler(thread),
            os.sched_getparam(thread).sched_priority,
            os.getpriority(os.PRIO_PROCESS, thread))


def may_run_realtime():
    """Whether this process has CAP_SYS_NICE, which the player inherits."""
    with open("/proc/self/status") as f:
        caps = next(line for line in f if line.startswith("CapEff:"))
    return bool(int(caps.split()[1], 16) & (1 << 23))


def maps_libdbus(pid):
    with open("/proc/%d/maps" % pid) as f:
        return "libdbus-1" in f.read()


def realtime_timeout(pid):
    """The soft and hard RLIMIT_RTTIME of process `pid`, as /proc says
    them."""
    with open("/proc/%d/limits" % pid) as f:
        line = next(line for line in f if line.startswith("Max realtime timeout"))
    return tuple(line.split()[3:5])


@unittest.skipIf(rights.without_realtime_unavailable(),
                 rights.without_realtime_unavailable())
class RealtimeServiceTest(PlayerTestCase):

    def setUp(self):
        super().setUp()

    def start_without_rights(self, variables):
        return start_without_rights(self, variables)

    def await_threads(self, p, count):
        deadline = time.monotonic() + SERVICE_SECONDS
        while len(thread_ids(p.pid)) < count and p.poll() is None:
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)
        return thread_ids(p.pid)

    def test_sound_thread_realtime_from_the_service(self):
        service = realtime_kit.RealtimeService(self.dir)
        self.addCleanup(service.stop)
        try:
            service.start()
        except realtime_kit.ServiceUnavailable as reason:
            self.skipTest(str(reason))
        p = self.start_without_rights(service.environment())
        made = None
        deadline = time.monotonic() + SERVICE_SECONDS
        while made is None and p.poll() is None:
            self.assertLess(time.monotonic(), deadline, service.log_text())
            found = re.search(r"made thread (\d+) of process %d owned by "
                              r"'\d+' RT" % p.pid, service.log_text())
            made = int(found.group(1)) if found else None
            time.sleep(0.02)
        self.assertIsNotNone(made, service.log_text())
        self.assertIn(made, thread_ids(p.pid))
        self.assertNotEqual(made, p.pid, "the player's thread is not RT")
        self.assertEqual(
            schedule(made),
            (os.SCHED_RR | os.SCHED_RESET_ON_FORK, 1, 0))
        # The service resets every policy it sets on fork.
        policy, priority, nice = schedule(p.pid)
        self.assertEqual((policy & ~os.SCHED_RESET_ON_FORK, priority, nice),
                         (os.SCHED_OTHER, 0, PLAYER_NICE))
        self.assertEqual(realtime_timeout(p.pid), ("100000", "200000"))
        status, out, err = self.stop_with_file(p)
        self.assertEqual((status, err), (0, b""))

    @unittest.skipUnless(may_run_realtime(), "no CAP_SYS_NICE here")
    def test_with_realtime_rights_the_bus_is_never_loaded(self):
        self.write("tone.ra", crlf("TONE 440 100"))
        p = self.start("tone.ra")
        threads = self.await_threads(p, 3)
        time.sleep(0.5)
        self.assertIn(os.SCHED_FIFO, [os.sched_getscheduler(thread)
                                      for thread in threads])
        self.assertFalse(maps_libdbus(p.pid))
        status, out, err = self.stop_with_file(p)
        self.assertEqual((status, err), (0, b""))

    def test_without_a_bus_every_thread_is_ordinary_work(self):
        self.assert_ordinary(
            {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + self.path("none")})

    def test_without_the_service_every_thread_is_ordinary_work(self):
        bus = realtime_kit.RealtimeService(self.dir)
        self.addCleanup(bus.stop)
        try:
            bus.start(service=False)
        except realtime_kit.ServiceUnavailable as reason:
            self.skipTest(str(reason))
        self.assert_ordinary(bus.environment())

    def assert_ordinary(self, variables):
        p = self.start_without_rights(variables)
        # The player's thread, the output's and the sound thread.
        threads = self.await_threads(p, 3)
        time.sleep(0.5)
        self.assertGreaterEqual(len(threads), 3)
        for thread in thread_ids(p.pid):
            try:
                self.assertEqual(schedule(thread), (os.SCHED_OTHER, 0, 0))
            except ProcessLookupError:
                pass  # A thread that ended meanwhile.
        # It asked, and was told no or nothing.
        self.assertTrue(maps_libdbus(p.pid))
        self.assertEqual(realtime_timeout(p.pid), ("unlimited", "unlimited"))
        status, out, err = self.stop_with_file(p)
        self.assertEqual((status, err), (0, b""))


@unittest.skipIf(rights.without_realtime_unavailable(),
                 rights.without_realtime_unavailable())
class SilentBusTest(PlayerTestCase):
    """A system bus that takes the connection and never answers."""

    def setUp(self):
        super().setUp()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(self.listener.close)
        self.listener.bind(self.path("silent_bus"))
        self.listener.listen(4)
        self.taken = []
        self.addCleanup(self.close_taken)
        threading.Thread(target=self.take, daemon=True).start()

    def take(self):
        try:
            while True:
                self.taken.append(self.listener.accept()[0])
        except OSError:
            pass

    def close_taken(self):
        for connection in self.taken:
            connection.close()

    def test_neither_the_sound_nor_the_end_waits_for_it(self):
        capture = self.path("capture.raw")
        self.env["TONESCRIPT_TEST_OUTPUT"] = capture
        p = start_without_rights(self, {
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + self.path("silent_bus")})
        # The player reaches the bus, which never answers, and the tone
        # sounds meanwhile.
        deadline = time.monotonic() + SOUNDS_WITHIN
        while not (self.taken and self.sounded(capture)):
            self.assertLess(time.monotonic(), deadline, "reached the bus: %s,"
                            " sounded: %s" % (bool(self.taken),
                                              self.sounded(capture)))
            self.assertIsNone(p.poll())
            time.sleep(0.02)
        status, out, err = self.stop_with_file(p, timeout=ENDS_WITHIN)
        self.assertEqual((status, err), (0, b""))

    @staticmethod
    def sounded(capture):
        try:
            with open(capture, "rb") as f:
                return any(f.read())
        except OSError:
            return False


if __name__ == "__main__":
    unittest.main()
