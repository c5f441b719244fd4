"""tonescript.exe on a console under Wine: the player's standard streams on
a pseudo-terminal, whose keys Wine's console gives as key events and whose
Ctrl-C as the console's control event.  ESC ends with 0 after the current
line, other keys are dropped, Ctrl-C ends with 255 and "^C" on the screen,
and the terminal is left with the settings it had."""

import os
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

from testkit import terminal, wine
from testkit.scripts import crlf
from testkit.terminal_rig import normalized

ESC = b"\x1b"
CTRL_C = b"\x03"


class WindowsConsoleTest(wine.WineCase, unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="console-", dir=self.top)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        with open(os.path.join(self.dir, "page.ra"), "wb") as f:
            f.write(crlf("TONE 440 20", "TONE 880 20"))
        self.master, self.slave = terminal.open_terminal(
            translate_newlines=False)
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.before = normalized(termios.tcgetattr(self.slave))

    def play_and_type(self, *keys):
        """Starts the player on the terminal, types each of `keys` once it
        reads single keys (a second apart), and gives (status, what the
        terminal showed, whether the player still played before the last
        key)."""
        p = subprocess.Popen(
            [self.prefix.launcher], cwd=self.dir, env=self.player_env(),
            stdin=self.slave, stdout=self.slave, stderr=self.slave,
            preexec_fn=terminal.controlled_by(self.slave))
        try:
            if terminal.wait_for_key_mode(self.slave, 20) is None:
                self.fail("the console never read single keys")
            shown = b""
            for key in keys:
                shown += terminal.read_output(self.master, quiet=1.0)
                playing = p.poll() is None
                os.write(self.master, key)
            end = time.monotonic() + 10
            while p.poll() is None and time.monotonic() < end:
                shown += terminal.read_output(self.master, quiet=0.05)
            p.wait(5)
            shown += terminal.read_output(self.master, quiet=0.2)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
        return p.returncode, shown, playing

    def assert_restored(self):
        self.assertEqual(normalized(termios.tcgetattr(self.slave)),
                         self.before)

    def test_escape_stops_with_0(self):
        status, shown, _ = self.play_and_type(ESC)
        self.assertEqual(status, 0, shown)
        self.assertNotIn(b"^C", shown)
        self.assert_restored()

    def test_other_keys_are_dropped(self):
        # A letter and a cursor key (a key without a character).
        status, shown, playing = self.play_and_type(b"a", b"\x1b[A", ESC)
        self.assertTrue(playing, "a key other than ESC stopped the player")
        self.assertEqual(status, 0, shown)
        self.assert_restored()

    def test_ctrl_c_ends_with_255_and_the_mark(self):
        status, shown, _ = self.play_and_type(CTRL_C)
        self.assertEqual(status, 255, shown)
        self.assertIn(b"^C\r\n", shown)
        self.assert_restored()


if __name__ == "__main__":
    unittest.main()
