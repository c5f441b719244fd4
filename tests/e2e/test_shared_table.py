"""The shared table of cases (shared_cases.json) against the Linux player.
TONESCR.COM is held to the same table in tests/dos.  The keys go to the
player's terminal, a pseudo-terminal; the break key is SIGINT; the sound is
recorded by the player's test output."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from testkit import shared_table, terminal
from testkit.paths import PLAYER
from testkit.processes import holds_open
from testkit.recordings import read_test_output
from testkit.scripts import STOP_FILE
from testkit.tone_loop import ToneLoopChecks

TABLE = shared_table.load()
KEYS = {"escape": b"\x1b", "a": b"a"}
# The test output: float32 mono samples at 48 kHz, without a header.
DISK_RATE = 48000


class SharedTableTest(ToneLoopChecks, unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-table-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.master, self.slave = terminal.open_terminal()
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)

    def start(self, case, env):
        p = subprocess.Popen([PLAYER, *case["args"]], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE,
                             preexec_fn=terminal.controlled_by(self.slave))
        self.addCleanup(self.kill, p)
        return p

    def kill(self, p):
        if p.poll() is None:
            p.kill()
        p.communicate()

    def wait_until(self, p, condition, limit=10):
        return shared_table.wait_until(p, condition, limit)

    def act(self, p, action):
        shared_table.act_on_files(action, self.dir)
        key = action.get("key")
        if key == "break":
            p.send_signal(signal.SIGINT)
        elif key is not None:
            # Typed once the player reads single keys.
            self.assertTrue(self.wait_until(
                p, lambda: terminal.in_key_mode(self.slave)), "no key mode")
            os.write(self.master, KEYS[key])
        if "then" in action:
            time.sleep(1)
            self.act(p, action["then"])

    def run_case(self, case):
        shared_table.lay_out(case, self.dir)
        p = self.start(case, dict(os.environ, TONESCRIPT_TEST_OUTPUT=os.devnull))
        action = case.get("while_playing")
        if action:
            script = os.path.join(self.dir, shared_table.script_name(case))
            self.assertTrue(self.wait_until(
                p, lambda: holds_open(p.pid, script)),
                "the player never opened its script")
            self.act(p, action)
        out, err = p.communicate(timeout=20)
        return p.returncode, out, err

    def test_shared_cases(self):
        for case in TABLE["cases"]:
            with self.subTest(case["name"]):
                for name in os.listdir(self.dir):
                    path = os.path.join(self.dir, name)
                    if os.path.isdir(path):
                        shutil.rmtree(path)
                    else:
                        os.remove(path)
                expect = case["expect"]
                self.assertEqual(
                    self.run_case(case),
                    (expect["status"], shared_table.expected_output(expect),
                     b""))
                if case.get("while_playing", {}).get("key") == "break":
                    self.assertIn(b"^C", terminal.read_output(self.master,
                                                               quiet=0.1))

    def test_tones(self):
        for case in TABLE["sound"]:
            with self.subTest(case["name"]):
                recording = os.path.join(self.dir, "%s.raw" % len(
                    os.listdir(self.dir)))
                shared_table.lay_out(case, self.dir)
                p = self.start(case, dict(os.environ,
                                          TONESCRIPT_TEST_OUTPUT=recording))
                enough = shared_table.CAPTURE_SECONDS * DISK_RATE * 4
                self.assertTrue(self.wait_until(
                    p, lambda: os.path.exists(recording) and
                    os.path.getsize(recording) > enough,
                    limit=20), "the recording never grew")
                open(os.path.join(self.dir, STOP_FILE), "wb").close()
                p.communicate(timeout=20)
                self.assertEqual(p.returncode, 0)
                os.remove(os.path.join(self.dir, STOP_FILE))
                self.check_tone_loop(case["name"], DISK_RATE,
                                     read_test_output(recording),
                                     case["tones"])


if __name__ == "__main__":
    unittest.main()
