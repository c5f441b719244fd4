"""TONESCR.COM in DOSBox under Xvfb: the tones of the shared table's sound
cases, measured from DOSBox's own wave capture of the PC speaker, and the
table's cases that press keys on DOSBox's keyboard.

DOSBox sometimes fails to start under Xvfb; a case whose start fails twice
is skipped, never passed."""

import glob
import os
import time
import unittest

from testkit import dosbox, shared_table, xvfb
from testkit.recordings import read_wave
from testkit.scripts import STOP_FILE
from testkit.tone_loop import ToneLoopChecks

TABLE = shared_table.load()
KEYS = {"escape": "Escape", "a": "a"}
CAPTURE_KEY = "ctrl+F6"
# Enough for two rounds of the longest loop of the table and a rewind.
CAPTURE_SECONDS = 3.0
WAVE_BYTES_PER_SECOND = 44100 * 2 * 2


class StartFailed(Exception):
    pass


class DosXvfbTest(ToneLoopChecks, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = None
        missing = dosbox.dosbox_missing()
        if missing:
            raise AssertionError(missing)
        cls.x = xvfb.Xvfb()

    @classmethod
    def tearDownClass(cls):
        if cls.x is not None:
            cls.x.close()

    def start_session(self, case, batch):
        """A DOSBox with its window up, running `batch`; tried twice."""
        for attempt in range(2):
            session = dosbox.Session(display=self.x.display)
            self.addCleanup(session.close)
            shared_table.lay_out(case, session.drive, host_name=str.upper)
            session.write_batch(batch)
            session.start(limit=60)
            window = self.x.find_window("dosbox")
            if window is not None and session.running():
                return session, window
            session.close()
        raise StartFailed("DOSBox did not start under Xvfb, twice")

    def start_or_skip(self, case, batch):
        try:
            return self.start_session(case, batch)
        except StartFailed as failure:
            self.skipTest(str(failure))

    def test_keys(self):
        for case in TABLE["cases"]:
            key = case.get("while_playing", {}).get("key")
            if key not in KEYS:
                continue
            with self.subTest(case["name"]):
                self.run_key_case(case, KEYS[key])

    def run_key_case(self, case, key):
        session, window = self.start_or_skip(case, [
            "@ECHO OFF", dosbox.player_command(case["args"]),
            *dosbox.return_code_chain()])
        name = shared_table.script_name(case)
        self.assertTrue(session.wait_until_open(name),
                        "the player never opened " + name)
        self.x.press(window, key)
        then = case["while_playing"].get("then", {})
        if "create" in then:
            # Only once the key has been taken may the stop file come.
            time.sleep(1)
            open(session.path(then["create"]), "wb").close()
        expect = case["expect"]
        self.assertEqual(session.finish(),
                         (expect["status"],
                          shared_table.expected_output(expect)))

    def test_tones(self):
        for case in TABLE["sound"]:
            with self.subTest(case["name"]):
                self.check_tones(case, self.capture(case))

    def capture(self, case):
        """Records the player with DOSBox's wave capture; gives the
        capture's path."""
        session, window = self.start_or_skip(case, [
            "@ECHO OFF", "ECHO ready> READY.TXT", "PAUSE",
            dosbox.player_command(case["args"]),
            *dosbox.return_code_chain(), "PAUSE"])
        # Keys pressed before the batch waits at PAUSE would be lost.
        self.assertTrue(session.wait_until(
            lambda: os.path.exists(session.path("READY.TXT")), 20),
            "the batch never reached PAUSE")
        self.x.press(window, CAPTURE_KEY)
        self.x.press(window, "Return")
        waves = lambda: glob.glob(os.path.join(session.captures, "*.wav"))
        self.assertTrue(session.wait_until(
            lambda: waves() and os.path.getsize(waves()[0]) >
            CAPTURE_SECONDS * WAVE_BYTES_PER_SECOND, 30),
            "the capture never grew to %.1f s" % CAPTURE_SECONDS)
        open(session.path(STOP_FILE), "wb").close()
        self.assertTrue(session.wait_until(
            lambda: os.path.exists(session.path("RC.TXT")), 20))
        self.x.press(window, CAPTURE_KEY)
        self.x.press(window, "Return")
        status, output = session.finish()
        self.assertEqual((status, output), (0, b""))
        return waves()[0]

    def check_tones(self, case, wave):
        capture = read_wave(wave)
        self.check_tone_loop(case["name"], capture.rate, capture.samples,
                             case["tones"])


if __name__ == "__main__":
    unittest.main()
