"""The built player: its script name, its error report and its exit status."""

import os
import signal
import subprocess
import unittest

from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER
from testkit.scripts import OPEN, REOPEN, crlf, report


class ErrorReportTest(PlayerTestCase):
    def test_no_script_reports_002_and_writes_nothing_else(self):
        status, out, err = self.run_player()
        self.assertEqual((status, out, err), (2, report(2, OPEN), b""))

    def test_failures_of_the_first_open(self):
        os.mkdir(self.path("dir.ra"))
        self.write("file", b"")
        cases = [
            ("directory", ["dir.ra"], 5),
            ("missing file", ["missing.ra"], 2),
            ("missing directory", ["nowhere/x.ra"], 2),
            ("file as directory", ["file/x.ra"], 3),
        ]
        for what, args, number in cases:
            with self.subTest(what):
                status, out, err = self.run_player(*args)
                self.assertEqual((status, out, err),
                                 (number, report(number, OPEN), b""))

    def test_script_deleted_while_it_plays_ends_at_the_reopen(self):
        self.write("page.ra", crlf("WAIT 20"))
        p = self.start()
        self.assert_still_playing(p, 0.5)
        os.remove(self.path("page.ra"))
        status, out, err = self.finish(p)
        self.assertEqual((status, out, err), (2, report(2, REOPEN), b""))

    def test_leading_blanks_and_a_second_argument(self):
        # The arguments are joined with spaces: the name is the first word.
        self.write("x.ra", crlf("WAIT 10"))
        p = self.start(" \tx.ra", "other.ra")
        self.assert_still_playing(p, 0.3)
        os.remove(self.path("x.ra"))
        status, out, _ = self.finish(p)
        self.assertEqual((status, out), (2, report(2, REOPEN)))

    def test_only_the_first_79_characters_name_the_script(self):
        name = "n" * 79
        self.write(name, crlf("WAIT 10"))
        p = self.start(name + "ignored")
        self.assert_still_playing(p, 0.3)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))

    def test_report_still_sets_the_status_when_stdout_is_closed(self):
        p = subprocess.run([PLAYER], cwd=self.dir, env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           stdin=subprocess.DEVNULL, timeout=10,
                           pass_fds=(), close_fds=True,
                           preexec_fn=lambda: os.close(1))
        self.assertEqual((p.returncode, p.stderr), (2, b""))


class GarbageScriptTest(PlayerTestCase):
    """Scripts that are not text never crash or hang the player."""

    def test_garbage_plays_until_stopped(self):
        cases = {
            "binary": bytes(range(256)) * 64,
            "nuls": b"\0" * 5000,
            "one 1 MB line": b"TONE 440 1" + b"x" * (1 << 20),
            "no line ends": b"WAIT 1 " * 10000,
            "only line ends": b"\r\n" * 10000,
            "only ctrl-z": b"\x1a" * 100,
        }
        for what, data in cases.items():
            with self.subTest(what):
                self.write("page.ra", data)
                p = self.start()
                self.assert_still_playing(p, 0.5)
                self.assertEqual(self.stop_with_file(p), (0, b"", b""))
                os.remove(self.path("STPSND.ELE"))


class BreakInLinesThatTakeNoTimeTest(PlayerTestCase):
    """Lines that take no time never wait: a break signal is acted on at
    the look after each line, a real-time one too."""

    def test_every_kind_of_break_signal_ends_a_run_of_them(self):
        for sig in (signal.SIGTERM, signal.SIGUSR1, signal.SIGPIPE,
                    signal.SIGRTMIN, signal.SIGRTMAX):
            with self.subTest(signal=int(sig)):
                self.write("page.ra", crlf("TONE 440 0", "WAIT 0"))
                p = self.start()
                self.assert_still_playing(p, 0.3)
                p.send_signal(sig)
                self.assertEqual(self.finish(p, timeout=5), (255, b"", b""))


if __name__ == "__main__":
    unittest.main()
