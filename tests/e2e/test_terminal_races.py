"""Breaks that come at awkward moments: while the player is ending, and
while it waits for a FIFO script's writer."""

import fcntl
import os
import signal
import termios
import time
import unittest

from testkit.processes import POLLING, WRITING_TO_PIPE, sleeps_in
from testkit.scripts import crlf
from testkit.terminal_rig import BREAK_MARK, CTRL_C, TerminalRig


def pending_signals(pid):
    """The signals waiting for the process, as a bit mask."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("ShdPnd:"):
                return int(line.split()[1], 16)
    return 0


class BreakWhileEndingTest(TerminalRig):
    def setUp(self):
        super().setUp()
        # No echo, so that the terminal shows only what the player writes.
        settings = termios.tcgetattr(self.slave)
        settings[3] &= ~termios.ECHO
        termios.tcsetattr(self.slave, termios.TCSANOW, settings)
        self.before = self.settings()

    def test_break_during_the_last_report_still_ends_with_255(self):
        # No script: the player ends with its report at once, and the
        # report waits for a full pipe: the break comes after the player's
        # last look at the signals.
        breaks = {
            "Ctrl-C": (lambda p: self.type(CTRL_C), BREAK_MARK),
            "SIGTERM": (lambda p: p.send_signal(signal.SIGTERM), b""),
        }
        for what, (send, mark) in breaks.items():
            with self.subTest(what):
                self._kill_all()
                self.output = b""
                reader, writer = os.pipe()
                fcntl.fcntl(writer, fcntl.F_SETFL, os.O_NONBLOCK)
                try:
                    while True:
                        os.write(writer, b"x" * 4096)
                except BlockingIOError:
                    pass
                fcntl.fcntl(writer, fcntl.F_SETFL, 0)
                p = self.start_on_terminal(stdout=writer)
                os.close(writer)
                self.wait_for(lambda: sleeps_in(p.pid, WRITING_TO_PIPE),
                              "the report never waited for the pipe")
                send(p)
                # A key typed on the terminal becomes a signal a moment
                # later, in the kernel's own time: only once it has come
                # may the report's write go on.
                self.wait_for(lambda: pending_signals(p.pid),
                              "the break never reached the player")
                with os.fdopen(reader, "rb") as pipe:
                    pipe.read()
                p.communicate(timeout=5)
                self.assertEqual(p.returncode, 255)
                self.assertEqual(self.read_terminal(), mark)
                self.assert_restored()


class FifoScriptTest(TerminalRig):
    """The wait for a FIFO's writer is a sleep that a break that came just
    before still ends, never an open that a signal must interrupt."""

    def test_waits_for_the_writer_where_a_break_ends_it(self):
        def first_open():
            pass

        def rewind():
            with open(self.path("page.ra"), "wb") as writer:
                writer.write(crlf("TONE 440 1"))
            time.sleep(0.3)  # the line is read and the script reopened

        for what, before_the_wait in (("first open", first_open),
                                      ("rewind", rewind)):
            with self.subTest(what):
                self._kill_all()
                if os.path.exists(self.path("page.ra")):
                    os.remove(self.path("page.ra"))
                os.mkfifo(self.path("page.ra"))
                p = self.start()
                before_the_wait()
                self.wait_for(lambda: sleeps_in(p.pid, POLLING),
                              "the player waits for the writer elsewhere")
                p.send_signal(signal.SIGTERM)
                self.assertEqual(self.finish(p, timeout=3), (255, b"", b""))


if __name__ == "__main__":
    unittest.main()
