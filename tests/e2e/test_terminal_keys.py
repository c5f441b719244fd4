"""ESC at the very end of a wait, ESC with another key close behind, and
the keys typed after the stop."""

import os
import select
import signal
import time
import unittest

from testkit.scripts import SHORT_LINES, crlf
from testkit.terminal_rig import ESC, TerminalRig

# A second of waiting, then a minute: an ESC of the first line that slipped
# to the next poll would keep the player for that minute.
SECOND_THEN_MINUTE = crlf("WAIT 100", "WAIT 6000")


class LateEscapeTest(TerminalRig):
    def test_keys_at_the_end_of_a_wait_stop_at_that_lines_poll(self):
        # The player is stopped in its first wait until that wait is long
        # over; the keys then come at the very moment the wait ends.
        stopping = [ESC, ESC + b"a", ESC + b"1", ESC + b"O", ESC + b"["]
        for keys in stopping:
            with self.subTest(keys=keys):
                self._kill_all()  # what a failed case left on the terminal
                self.write("page.ra", SECOND_THEN_MINUTE)
                p = self.start_on_terminal()
                self.wait_for_key_mode()
                self.wait_until_polling(p.pid)
                os.kill(p.pid, signal.SIGSTOP)
                time.sleep(1.2)
                self.type(keys)
                os.kill(p.pid, signal.SIGCONT)
                self.assertEqual(self.finish(p, timeout=10), (0, b"", b""))
                self.wait_until_restored()
                self.drain_input()

    def drain_input(self):
        while select.select([self.slave], [], [], 0)[0]:
            os.read(self.slave, 100)


class EscapeWithAKeyTest(TerminalRig):
    def test_esc_and_a_key_close_behind_stop_the_player(self):
        for keys in (ESC + b"a", ESC + b"x", ESC + b"9", ESC + b"\r"):
            with self.subTest(keys=keys):
                self._kill_all()  # what a failed case left on the terminal
                self.write("page.ra", SHORT_LINES)
                p = self.start_on_terminal()
                self.wait_for_key_mode()
                self.type(keys)
                self.assertEqual(self.finish(p, timeout=5), (0, b"", b""))
                self.wait_until_restored()


class KeysAfterTheStopTest(TerminalRig):
    def test_keys_typed_after_esc_are_left_for_the_shell(self):
        self.write("page.ra", crlf("TONE 440 300"))
        p = self.start_on_terminal()
        self.wait_for_key_mode()
        self.wait_until_polling(p.pid)
        self.type(ESC)
        self.wait_for(lambda: self.unread_input() == 0, "the ESC was not read")
        time.sleep(0.2)  # well past the hold that tells ESC from a sequence
        self.type(b"ls\n")
        self.assertEqual(self.finish(p, timeout=10), (0, b"", b""))
        self.assert_restored()
        self.assertTrue(select.select([self.slave], [], [], 1)[0],
                        "the keys were taken")
        self.assertEqual(os.read(self.slave, 100), b"ls\n")


if __name__ == "__main__":
    unittest.main()
