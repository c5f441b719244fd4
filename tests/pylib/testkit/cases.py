"""Test cases that run the built player in a scratch folder (those on a
pseudo-terminal of their own are in testkit.terminal_rig)."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from testkit import paths
from testkit.processes import SLEEPING, sleeps_in
from testkit.scripts import STOP_FILE


class PlayerTestCase(unittest.TestCase):
    """Each test runs in a fresh directory, with no audio device unless it
    asks for one, and no process left behind."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.env = dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull)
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

    def start(self, *args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
              **kwargs):
        """Starts the player in the scratch directory, output captured."""
        p = subprocess.Popen([paths.PLAYER, *args], cwd=self.dir,
                             env=self.env, stdin=stdin, stdout=stdout,
                             stderr=subprocess.PIPE, **kwargs)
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
            if sleeps_in(p.pid, SLEEPING):
                return
            time.sleep(0.005)
        self.fail("the player never began a wait")

    def assert_still_playing(self, p, seconds):
        time.sleep(seconds)
        if p.poll() is not None:
            self.fail("the player ended early: %r" % (p.communicate(),))

