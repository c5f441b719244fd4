"""Stopping the built player: ESC and other keys on its terminal, the break
key, the operating system's break signals, job control and the stop file.

The terminal is a pseudo-terminal made here, so the tests need none."""

import os
import signal
import termios
import time
import unittest

from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER
from testkit.scripts import SHORT_LINES, STOP_FILE, TEN_SECONDS, crlf
from testkit.terminal_rig import (BREAK_MARK, CTRL_C, CTRL_Z, ESC, JobShell,
                                  TerminalRig)


class KeysTest(TerminalRig):
    def test_key_mode_keeps_signals_and_esc_stops_with_0(self):
        # Standard input holds an ESC too: only the terminal is the
        # keyboard.
        self.write("stdin", ESC * 2)
        self.write("page.ra", SHORT_LINES)
        with open(self.path("stdin"), "rb") as stdin:
            p = self.start_on_terminal(stdin=stdin)
        lflag = self.wait_for_key_mode()
        self.assertFalse(lflag & termios.ECHO)
        self.assertTrue(lflag & termios.ISIG)
        self.assert_still_playing(p, 0.5)
        self.type(ESC)
        self.assertEqual(self.finish(p, timeout=5), (0, b"", b""))
        self.assert_restored()
        self.assertEqual(self.read_terminal(), b"", "no echo, no output")

    def test_keys_other_than_esc_do_not_stop(self):
        self.write("page.ra", SHORT_LINES)
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        keys = [b"\x1b[A", b"\x1bOB", b"\x1b[1;5D", b"\x1b[5~", b"\x1bOP",
                b"\x1b[24~", b"q", b"\r", b"\x00"]
        for key in keys:
            self.type(key)
            time.sleep(0.02)
        self.assert_still_playing(p, 1.0)
        self.type(ESC)
        self.assertEqual(self.finish(p, timeout=5), (0, b"", b""))
        self.assert_restored()


class BreakTest(TerminalRig):
    def test_ctrl_c_writes_the_mark_on_the_terminal_only(self):
        self.write("page.ra", SHORT_LINES)
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        self.type(CTRL_C)
        self.assertEqual(self.finish(p, timeout=5), (255, b"", b""))
        self.assertEqual(self.read_terminal(), BREAK_MARK)
        self.assert_restored()

    def test_break_key_waits_for_the_end_of_the_wait(self):
        self.write("page.ra", crlf("WAIT 150"))
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        self.type(CTRL_C)
        self.assert_still_playing(p, 0.5)
        self.assertEqual(self.finish(p, timeout=5), (255, b"", b""))
        self.assertEqual(self.read_terminal(), BREAK_MARK)

    def test_break_signals_end_a_long_wait_at_once(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal.Signals(sig).name):
                self.write("page.ra", TEN_SECONDS)
                p = self.start_on_terminal()
                self.wait_for_key_mode()
                self.wait_until_sleeping(p)
                p.send_signal(sig)
                self.assertEqual(self.finish(p, timeout=3), (255, b"", b""))
                self.assert_restored()
                self.assertEqual(self.read_terminal(), b"")

    def test_break_key_pending_at_a_break_signal_writes_the_mark(self):
        self.write("page.ra", TEN_SECONDS)
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        self.type(CTRL_C)
        self.assert_still_playing(p, 0.3)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(self.finish(p, timeout=3), (255, b"", b""))
        self.assertEqual(self.read_terminal(), BREAK_MARK)
        self.assert_restored()


class BurstTest(TerminalRig):
    """A script of lines that take no time never sleeps: each request is
    still seen after the line it came in, by the probe or the key poll."""

    def test_every_request_ends_a_script_that_never_waits(self):
        requests = {
            "ESC": (lambda p: self.type(ESC), 0, b""),
            "Ctrl-C": (lambda p: self.type(CTRL_C), 255, BREAK_MARK),
            "SIGTERM": (lambda p: p.send_signal(signal.SIGTERM), 255, b""),
            "stop file": (lambda p: self.write(STOP_FILE, b""), 0, b""),
        }
        for what, (request, status, mark) in requests.items():
            with self.subTest(what):
                self.write("page.ra", crlf("TONE 300 0", "TONE 600 0") * 500)
                written = len(self.read_terminal(quiet=0))
                p = self.start_on_terminal()
                self.wait_for_key_mode()
                self.assert_still_playing(p, 0.3)
                request(p)
                self.assertEqual(self.finish(p, timeout=3), (status, b"", b""))
                self.assertEqual(self.read_terminal()[written:], mark)
                self.assert_restored()
                if os.path.exists(self.path(STOP_FILE)):
                    os.remove(self.path(STOP_FILE))


class WithoutTerminalTest(PlayerTestCase):
    """No controlling terminal: no keys, and the mark has nowhere to go."""

    def test_signals_end_with_255_and_no_output(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal.Signals(sig).name):
                self.write("page.ra", SHORT_LINES)
                p = self.start(start_new_session=True)
                self.assert_still_playing(p, 0.3)
                p.send_signal(sig)
                self.assertEqual(self.finish(p, timeout=5), (255, b"", b""))

    def test_signals_ignored_at_start_stay_ignored(self):
        # As under nohup, or for a background job of a shell without job
        # control.
        def ignore():
            os.setsid()
            for sig in (signal.SIGHUP, signal.SIGINT):
                signal.signal(sig, signal.SIG_IGN)

        self.write("page.ra", SHORT_LINES)
        p = self.start(preexec_fn=ignore)
        self.assert_still_playing(p, 0.3)
        p.send_signal(signal.SIGHUP)
        p.send_signal(signal.SIGINT)
        self.assert_still_playing(p, 0.5)
        self.assertEqual(self.stop_with_file(p), (0, b"", b""))


class StopFileTest(TerminalRig):
    def test_stop_files_end_the_player_on_a_terminal_with_0(self):
        kinds = {
            "empty file": lambda path: open(path, "wb").close(),
            "FIFO without writer": os.mkfifo,
        }
        for what, make in kinds.items():
            with self.subTest(what):
                self.write("page.ra", SHORT_LINES)
                p = self.start_on_terminal()
                self.wait_for_key_mode()
                make(self.path(STOP_FILE))
                self.assertEqual(self.finish(p, timeout=3), (0, b"", b""))
                self.assert_restored()
                os.remove(self.path(STOP_FILE))

    def test_directory_and_lower_case_name_do_not_count(self):
        self.write("page.ra", SHORT_LINES)
        os.mkdir(self.path(STOP_FILE))
        self.write(STOP_FILE.lower(), b"")
        p = self.start_on_terminal()
        self.assert_still_playing(p, 0.5)
        self.type(ESC)
        self.assertEqual(self.finish(p, timeout=5), (0, b"", b""))


class OrphanedSuspendTest(TerminalRig):
    def test_ctrl_z_with_no_shell_to_continue_the_player_changes_nothing(self):
        # The player leads its own session: the kernel discards the stop.
        self.write("page.ra", SHORT_LINES)
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        self.type(CTRL_Z)
        self.assert_still_playing(p, 0.5)
        self.wait_for_key_mode()
        self.type(ESC)
        self.assertEqual(self.finish(p, timeout=5), (0, b"", b""))
        self.assert_restored()


class JobControlTest(TerminalRig):
    def start_job(self, foreground):
        # The keys come from the terminal alone, not standard input.
        return JobShell(self, [PLAYER], foreground=foreground,
                        stdin_is_terminal=False)

    def test_background_job_leaves_the_terminal_alone(self):
        self.write("page.ra", SHORT_LINES)
        shell = self.start_job(foreground=False)
        # A read of the terminal or a change of its modes would stop the
        # job with SIGTTIN or SIGTTOU.
        self.type(ESC)
        shell.assert_no_event(1.0)
        self.assert_restored()
        self.write(STOP_FILE, b"")
        self.assertEqual(shell.expect("job"), "0")
        self.assertEqual(shell.output(), b"")
        self.assert_restored()

    def test_key_typed_in_the_background_is_read_in_the_foreground(self):
        self.write("page.ra", SHORT_LINES)
        shell = self.start_job(foreground=False)
        self.type(ESC)
        shell.assert_no_event(0.5)
        shell.send(b"f")
        self.assertEqual(shell.expect("job"), "0")
        self.assert_restored()

    def test_ctrl_z_restores_the_terminal_and_fg_takes_up_the_key_mode(self):
        self.write("page.ra", SHORT_LINES)
        shell = self.start_job(foreground=True)
        self.wait_for_key_mode()
        self.type(CTRL_Z)
        self.assertEqual(shell.expect("stopped"), str(int(signal.SIGTSTP)))
        self.assert_restored()
        shell.send(b"f")
        self.wait_for_key_mode()
        shell.assert_no_event(0.3)
        self.type(ESC)
        self.assertEqual(shell.expect("job"), "0")
        self.assert_restored()

    def test_bg_after_ctrl_z_plays_on_without_the_terminal(self):
        self.write("page.ra", SHORT_LINES)
        shell = self.start_job(foreground=True)
        self.wait_for_key_mode()
        self.type(CTRL_Z)
        shell.expect("stopped")
        shell.send(b"b")
        shell.assert_no_event(1.0)
        self.assert_restored()
        self.write(STOP_FILE, b"")
        self.assertEqual(shell.expect("job"), "0")
        self.assert_restored()


if __name__ == "__main__":
    unittest.main()
