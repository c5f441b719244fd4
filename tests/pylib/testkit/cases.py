"""Test cases that run the built player in a scratch folder, and on a
pseudo-terminal of their own."""

import os
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

from testkit import paths, terminal
from testkit.scripts import STOP_FILE

# The system calls in which the player's main thread sleeps in a wait
# (Linux on x86-64: clock_nanosleep, ppoll, pselect6, rt_sigtimedwait,
# poll, select).
SLEEPING_CALLS = {"230", "271", "270", "128", "7", "23"}


class PlayerTestCase(unittest.TestCase):
    """Each test runs in a fresh directory, with no audio device unless it
    asks for one, and no process left behind."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        self.processes = []
        self.addCleanup(self._kill_all)

    def _kill_all(self):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                p.wait()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def start(self, *args, stdin=subprocess.DEVNULL, **kwargs):
        """Starts the player in the scratch directory, output captured."""
        p = subprocess.Popen([paths.PLAYER, *args], cwd=self.dir,
                             env=self.env, stdin=stdin,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             **kwargs)
        self.processes.append(p)
        return p

    def finish(self, p, timeout=10):
        """Waits for the end; gives (status, stdout, stderr)."""
        out, err = p.communicate(timeout=timeout)
        return p.returncode, out, err

    def run_player(self, *args, timeout=10):
        return self.finish(self.start(*args), timeout)

    def stop_with_file(self, p, timeout=10):
        self.write(STOP_FILE, b"")
        return self.finish(p, timeout)

    def wait_until_sleeping(self, p, timeout=5.0):
        """Waits until the player's main thread sleeps in a wait."""
        end = time.monotonic() + timeout
        while time.monotonic() < end and p.poll() is None:
            try:
                with open("/proc/%d/syscall" % p.pid) as f:
                    if f.read().split(" ")[0] in SLEEPING_CALLS:
                        return
            except OSError:
                time.sleep(0.3)  # no such file here: a plain delay
                return
            time.sleep(0.005)
        self.fail("the player never began a wait")

    def assert_still_playing(self, p, seconds):
        time.sleep(seconds)
        if p.poll() is not None:
            self.fail("the player ended early: %r" % (p.communicate(),))


class TerminalTestCase(PlayerTestCase):
    """A fresh pseudo-terminal per test, which passes on exactly what the
    player writes; `before` holds its settings."""

    def setUp(self):
        super().setUp()
        self.master, self.slave = terminal.open_terminal(
            translate_newlines=False)
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.before = termios.tcgetattr(self.slave)
        self.output = b""

    def settings(self):
        return termios.tcgetattr(self.slave)

    def start_on_terminal(self, *args, stdin=subprocess.DEVNULL):
        """The player as the leader of a session whose controlling
        terminal is the pseudo-terminal; standard input is not it."""
        return self.start(*args, stdin=stdin,
                          preexec_fn=terminal.controlled_by(self.slave))

    def type(self, keys):
        os.write(self.master, keys)

    def read_terminal(self, quiet=0.2):
        """All that has reached the terminal so far."""
        self.output += terminal.read_output(self.master, quiet)
        return self.output

    def wait_for_key_mode(self, timeout=5.0):
        lflag = terminal.wait_for_key_mode(self.slave, timeout)
        if lflag is None:
            self.fail("the terminal never left canonical mode")
        return lflag

    def assert_restored(self):
        self.assertEqual(self.settings(), self.before)
