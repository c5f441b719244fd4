"""Hostile files and signals: the player survives whatever its script, its
stop file, its standard output and its signals do, and keeps its orderly
end."""

import os
import signal
import socket
import subprocess
import time
import unittest

from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER
from testkit.processes import NOBODY, resident_kib
from testkit.scripts import OPEN, REOPEN, STOP_FILE, crlf, report


class ScriptChangedWhilePlayingTest(PlayerTestCase):
    """The script is opened afresh at every rewind, so whatever is done to
    it shows from the next time through."""

    def test_changes_that_keep_a_file_play_on(self):
        def truncate():
            os.truncate(self.path("page.ra"), 0)

        def grow():
            with open(self.path("page.ra"), "ab") as f:
                f.write(crlf("TONE 880 5") * 100)

        def replace_by_rename():
            self.write("new.ra", crlf("TONE 660 5"))
            os.rename(self.path("new.ra"), self.path("page.ra"))

        for change in (truncate, grow, replace_by_rename):
            with self.subTest(change.__name__):
                self.write("page.ra", crlf("TONE 440 5", "WAIT 5"))
                p = self.start()
                self.assert_still_playing(p, 0.3)
                change()
                self.assert_still_playing(p, 0.5)
                self.assertEqual(self.stop_with_file(p), (0, b"", b""))
                os.remove(self.path(STOP_FILE))

    def test_script_replaced_by_a_directory_ends_at_the_reopen(self):
        self.write("page.ra", crlf("WAIT 10"))
        p = self.start()
        self.assert_still_playing(p, 0.3)
        os.remove(self.path("page.ra"))
        os.mkdir(self.path("page.ra"))
        self.assertEqual(self.finish(p), (5, report(5, REOPEN), b""))

    def test_symlink_loop_is_a_path_error(self):
        os.symlink("page.ra", self.path("page.ra"))
        self.assertEqual(self.run_player(), (3, report(3, OPEN), b""))


class EndlessScriptTest(PlayerTestCase):
    """Scripts that never end a line or never deliver data: memory stays
    bounded and the break signal still ends the player at once."""

    def assert_terminates_at_once(self, p):
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p, timeout=3), (255, b"", b""))

    def test_dev_zero(self):
        p = self.start("/dev/zero")
        self.assert_still_playing(p, 0.3)
        before = resident_kib(p.pid)
        self.assert_still_playing(p, 1.0)
        self.assertLess(resident_kib(p.pid), before + 1024)
        self.assert_terminates_at_once(p)

    def test_fifo_that_is_written_once(self):
        os.mkfifo(self.path("page.ra"))
        p = self.start()
        with open(self.path("page.ra"), "wb") as writer:
            writer.write(crlf("TONE 440 10"))
        # The rewind now waits in the open for the next writer.
        self.assert_still_playing(p, 0.5)
        self.assert_terminates_at_once(p)


class HostileStopFileTest(PlayerTestCase):
    def test_stop_files_that_cannot_be_opened_for_reading_do_not_count(self):
        def socket_file():
            s = socket.socket(socket.AF_UNIX)
            s.bind(self.path(STOP_FILE))
            self.addCleanup(s.close)

        def symlink_to_directory():
            os.mkdir(self.path("d"))
            os.symlink("d", self.path(STOP_FILE))

        for make in (socket_file, symlink_to_directory):
            with self.subTest(make.__name__):
                self.write("page.ra", crlf("WAIT 5"))
                make()
                p = self.start()
                self.assert_still_playing(p, 0.5)
                os.remove(self.path("page.ra"))
                self.assertEqual(self.finish(p)[0], 2)
                os.remove(self.path(STOP_FILE))

    def test_fifo_without_writer_stops_without_hanging(self):
        self.write("page.ra", crlf("WAIT 5"))
        p = self.start()
        self.assert_still_playing(p, 0.3)
        os.mkfifo(self.path(STOP_FILE))
        self.assertEqual(self.finish(p, timeout=3), (0, b"", b""))

    def test_unreadable_stop_file_does_not_count(self):
        # Root opens any file, so as root the player runs as "nobody".
        kwargs = {}
        if os.geteuid() == 0:
            os.chmod(self.dir, 0o777)
            kwargs["user"] = NOBODY
            try:
                probe = subprocess.run([PLAYER, "missing.ra"], cwd=self.dir,
                                       env=self.env, capture_output=True,
                                       timeout=10, **kwargs)
            except OSError as e:
                self.skipTest("the player cannot run as nobody here: %s" % e)
            if probe.returncode != 2:
                self.skipTest("the player cannot run as nobody here")
        self.write("page.ra", crlf("WAIT 5"))
        os.chmod(self.path("page.ra"), 0o644)
        self.write(STOP_FILE, b"")
        os.chmod(self.path(STOP_FILE), 0)
        p = self.start(**kwargs)
        self.assert_still_playing(p, 0.5)
        os.chmod(self.path(STOP_FILE), 0o644)
        self.assertEqual(self.finish(p, timeout=3), (0, b"", b""))


class BrokenStandardOutputTest(PlayerTestCase):
    """The exit status still equals the error number when the report
    cannot be written."""

    def run_with_stdout(self, stdout):
        return subprocess.run([PLAYER], cwd=self.dir, env=self.env,
                              stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=10)

    def test_dev_full(self):
        with open("/dev/full", "wb") as full:
            p = self.run_with_stdout(full)
        self.assertEqual((p.returncode, p.stderr), (2, b""))

    def test_pipe_whose_reader_has_gone(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            p = self.run_with_stdout(write_end)
        finally:
            os.close(write_end)
        self.assertEqual((p.returncode, p.stderr), (2, b""))

    def test_break_mark_to_a_pipe_whose_reader_has_gone(self):
        # Its "^C" fails to reach the pipe; the break still ends it with
        # 255, not the pipe's signal.
        self.write("page.ra", crlf("TONE 440 100"))
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            p = self.start(stdout=write_end)
        finally:
            os.close(write_end)
        self.wait_until_sleeping(p)
        p.send_signal(signal.SIGINT)
        self.assertEqual(self.finish(p)[::2], (255, b""))


class SignalStormTest(PlayerTestCase):
    def test_harmless_signals_neither_end_nor_shorten_a_wait(self):
        # One line of 1 s; the stop file is there from the start of its
        # wait, so the player ends when that wait is over.
        self.write("page.ra", crlf("TONE 440 100"))
        p = self.start()
        self.wait_until_sleeping(p)
        start = time.monotonic()
        self.write(STOP_FILE, b"")
        deadline = start + 1.5
        sent = 0
        while p.poll() is None and time.monotonic() < deadline:
            for sig in (signal.SIGWINCH, signal.SIGCONT, signal.SIGCHLD):
                os.kill(p.pid, sig)
                sent += 1
        status, out, err = self.finish(p)
        self.assertEqual((status, out, err), (0, b"", b""))
        # The wait had begun before `start`; it lasts 1 s, so the end can
        # come this early only if the wait was cut short.
        self.assertGreaterEqual(time.monotonic() - start, 0.8)
        self.assertGreater(sent, 100)


if __name__ == "__main__":
    unittest.main()
