"""The shared table of cases (tests/e2e/shared_cases.json) against
tonescript.exe under Wine, on a console: the player's standard input is a
pseudo-terminal, whose keys Wine's console gives as key events and whose
Ctrl-C as the console's control event; its standard output and error are
pipes, read whole.  The sound goes to a private
PulseAudio server's null sink, which Wine's audio driver plays into."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from testkit import shared_table, terminal, wine
from testkit.processes import holds_open

TABLE = shared_table.load()
KEYS = {"escape": b"\x1b", "a": b"a", "break": b"\x03"}


class WindowsTableTest(wine.WineCase, unittest.TestCase):
    def wait_until(self, p, condition, limit=20):
        return shared_table.wait_until(p, condition, limit)

    def act(self, p, master, slave, action):
        shared_table.act_on_files(action, self.dir)
        key = action.get("key")
        if key is not None:
            # Typed once the console reads single keys.
            self.assertTrue(self.wait_until(
                p, lambda: terminal.in_key_mode(slave)), "no key mode")
            os.write(master, KEYS[key])
        if "then" in action:
            time.sleep(1)
            self.act(p, master, slave, action["then"])

    def run_case(self, case):
        """(status, standard output, standard error) of one case."""
        self.dir = tempfile.mkdtemp(prefix="case-", dir=self.top)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        shared_table.lay_out(case, self.dir)
        master, slave = terminal.open_terminal()
        env = self.player_env()
        try:
            p = subprocess.Popen(
                [self.prefix.launcher, *case["args"]], cwd=self.dir, env=env,
                stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                preexec_fn=terminal.controlled_by(slave))
            try:
                action = case.get("while_playing")
                if action:
                    script = os.path.join(self.dir,
                                          shared_table.script_name(case))
                    self.assertTrue(self.wait_until(
                        p, lambda: holds_open(p.pid, script)),
                        "the player never opened its script")
                    self.act(p, master, slave, action)
                out, err = p.communicate(timeout=30)
            finally:
                if p.poll() is None:
                    p.kill()
                    p.communicate()
            return p.returncode, out, err
        finally:
            os.close(master)
            os.close(slave)

    # Wine shows the console's screen on the terminal only when standard
    # output is the terminal: the "^C" of the break is looked for in
    # test_console.py.
    def test_shared_cases(self):
        for case in TABLE["cases"]:
            with self.subTest(case["name"]):
                expect = case["expect"]
                self.assertEqual(
                    self.run_case(case),
                    (expect["status"], shared_table.expected_output(expect),
                     b""))


if __name__ == "__main__":
    unittest.main()
