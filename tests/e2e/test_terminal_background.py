"""The player started by a launcher script with &: a shell without job
control keeps such a job in the launcher's process group, so the player is
in the terminal's foreground until the launcher ends and the login shell
takes the terminal back.  Also two players in one process group."""

import os
import signal
import time
import unittest

from testkit.scripts import SHORT_LINES, STOP_FILE, crlf
from testkit.terminal_rig import ESC, JobShell, TerminalRig

MINUTE = crlf("WAIT 6000")
# Runs the player with SIGINT at its default, as a launcher that is not a
# shell would.
DEFAULT_SIGINT = ("python3 -c 'import os, signal, sys; "
                  "signal.signal(signal.SIGINT, signal.SIG_DFL); "
                  "os.execv(sys.argv[1], sys.argv[1:])' \"$TONESCRIPT\"")


class LauncherRig(TerminalRig):
    def launch(self, script):
        """A login shell that runs the shell script `script` as its job."""
        self.write("launcher", b"#!/bin/sh\n" + script.encode())
        os.chmod(self.path("launcher"), 0o755)
        return JobShell(self, [self.path("launcher")], subreaper=True)


class LauncherTest(LauncherRig):
    def test_shell_launcher_leaves_the_terminal_and_its_keys_alone(self):
        # The classic page launcher: its `read` gets the line typed.
        self.write("page.ra", MINUTE)
        shell = self.launch('"$TONESCRIPT" &\necho $! > pid\nsleep 0.3\n'
                            'touch ready\nread line\necho "$line" > got\n')
        self.wait_for(lambda: os.path.exists(self.path("ready")),
                      "the launcher never got to its read")
        time.sleep(0.1)
        self.type(b"hello\n")
        self.assertEqual(shell.expect("job"), "0", "the read got no line")
        with open(self.path("got"), "rb") as f:
            self.assertEqual(f.read(), b"hello\n")
        self.assert_restored()
        self.end_player(shell)

    def test_player_that_loses_the_foreground_gives_the_terminal_back(self):
        self.lose_the_foreground(MINUTE)

    def test_player_in_lines_that_take_no_time_gives_the_terminal_back(self):
        # It never sleeps, and polls the keys after every line.
        self.lose_the_foreground(crlf("TONE 300 0") * 100)

    def lose_the_foreground(self, script):
        self.write("page.ra", script)
        shell = self.launch(DEFAULT_SIGINT + " &\necho $! > pid\n"
                            "while [ ! -e go ]; do sleep 0.02; done\n")
        self.wait_for_key_mode()
        self.write("go", b"")
        self.assertEqual(shell.expect("job"), "0")
        # The player still plays: it gave the terminal back by itself, not
        # at its end.
        self.wait_until_restored("the background player kept the key mode")
        self.type(ESC + b"\n")  # canonical mode counts whole lines only
        time.sleep(0.3)
        self.assertEqual(self.unread_input(), 2, "the ESC was read")
        self.end_player(shell)

    def end_player(self, shell):
        with open(self.path("pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        self.assertTrue(shell.expect("ended").endswith(" 255"))
        self.assert_restored()


class TwoPlayersTest(LauncherRig):
    """Two players in the launcher's process group, both in the foreground:
    the second finds the first one's key mode and must not take it for the
    settings to put back."""

    def test_terminal_as_before_whichever_player_ends_first(self):
        for first, second in (("A", "B"), ("B", "A")):
            with self.subTest(first_to_end=first):
                for name in ("A/" + STOP_FILE, "B/" + STOP_FILE, "A.pid",
                             "B.pid", "start-b", "done"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                shell = self._launch_two()
                self.wait_for_key_mode()  # A's
                self.write("start-b", b"")
                pids = {name: self._pid_of(name) for name in "AB"}
                self.wait_until_polling(pids["B"])
                self.write(first + "/" + STOP_FILE, b"")
                self.wait_until_ended(pids[first])
                self.wait_for_key_mode()  # the other one's keys go on
                self.write(second + "/" + STOP_FILE, b"")
                self.wait_until_ended(pids[second])
                self.assert_restored()
                self.write("done", b"")
                self.assertEqual(shell.expect("job"), "0")
                shell.close()

    def _launch_two(self):
        for folder in "AB":
            os.makedirs(self.path(folder), exist_ok=True)
            self.write(folder + "/page.ra", SHORT_LINES)
        return self.launch(
            "cd A && %s &\n"
            "echo $! > A.pid\n"
            "while [ ! -e start-b ]; do sleep 0.02; done\n"
            "cd B && %s &\n"
            "echo $! > B.pid\n"
            "while [ ! -e done ]; do sleep 0.02; done\n"
            % (DEFAULT_SIGINT, DEFAULT_SIGINT))

    def _pid_of(self, player):
        name = self.path(player + ".pid")
        self.wait_for(lambda: os.path.exists(name) and
                      os.path.getsize(name) > 0, "no pid of " + player)
        with open(name) as f:
            return int(f.read())

    def wait_until_ended(self, pid):
        def ended():
            try:
                with open("/proc/%d/stat" % pid) as f:
                    return f.read().rpartition(")")[2].split()[0] == "Z"
            except OSError:
                return True
        self.wait_for(ended, "the player did not stop")


if __name__ == "__main__":
    unittest.main()
