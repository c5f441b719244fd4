"""TONESCR.COM in DOSBox under Xvfb: the tones of the shared table's sound
cases, measured from DOSBox's own wave capture of the PC speaker, and the
table's cases that press keys on DOSBox's keyboard.

The waits are also measured at a low and a high emulated CPU speed, with
the BIOS clock passing midnight, and over many short lines.

DOSBox sometimes fails to start under Xvfb; a case whose start fails twice
is skipped, never passed."""

import glob
import os
import sys
import time
import unittest

from testkit import dosbox, shared_table, xvfb
from testkit.analysis import ToneAnalysis
from testkit.recordings import read_wave
from testkit.scripts import STOP_FILE
from testkit.tone_loop import ToneLoopChecks

TABLE = shared_table.load()
KEYS = {"escape": "Escape", "a": "a"}
CAPTURE_KEY = "ctrl+F6"
WAVE_BYTES_PER_SECOND = 44100 * 2 * 2
# The waits at DOSBox speeds far apart: a slow PC, and one on which a loop
# counted per millisecond would run out of its 16-bit count.
SLOW_CYCLES = 3000
FAST_CYCLES = 400000
# High pitches: a tone's start is found to within a period or so.
LONG_TONES = {"files": {"page.ra": ["TONE 2000 200", "TONE 1500 100"]},
              "tones": [[2000, 2000], [1500, 1000]], "seconds": 10.0}
# 50 lines a loop: the work between lines must not add up.
SHORT_LINES = {"files": {"page.ra": ["TONE 2000 5", *["WAIT 1"] * 24,
                                     "TONE 1500 5", *["WAIT 1"] * 24]},
               "tones": [[2000, 290], [1500, 290]], "seconds": 3.0}
TIMING_CASES = [
    ("slow, long tones", SLOW_CYCLES, LONG_TONES, []),
    ("fast, long tones", FAST_CYCLES, LONG_TONES, []),
    ("slow, short lines", SLOW_CYCLES, SHORT_LINES, []),
    ("fast, short lines", FAST_CYCLES, SHORT_LINES, []),
    # The BIOS tick count goes back to 0 at midnight, about 1 s into the
    # player's run.
    ("fast, through midnight", FAST_CYCLES, LONG_TONES, ["NEARMID.COM"]),
]
# The loop's length, averaged over the capture, against the script's sum.
LOOP_TOLERANCE_MS = 1.5


def cycles_command(cycles):
    """The batch line that sets DOSBox's speed, when it is not the one it
    starts with."""
    if cycles == dosbox.CYCLES:
        return []
    return ['CONFIG -set "cpu cycles=fixed %d"' % cycles]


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

    def start_session(self, case, batch, helpers_=(), limit=60):
        """A DOSBox with its window up, running `batch`; tried twice."""
        for attempt in range(2):
            session = dosbox.Session(display=self.x.display)
            self.addCleanup(session.close)
            shared_table.lay_out(case, session.drive, host_name=str.upper)
            for helper in helpers_:
                dosbox.build_helper(helper, session.drive)
            session.write_batch(batch)
            session.start(limit=limit)
            window = self.x.find_window("dosbox")
            if window is not None and session.running():
                return session, window
            session.close()
        raise StartFailed("DOSBox did not start under Xvfb, twice")

    def start_or_skip(self, case, batch, **options):
        try:
            return self.start_session(case, batch, **options)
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

    def test_wait_timing(self):
        for name, cycles, case, before in TIMING_CASES:
            with self.subTest(name):
                case = dict(case, args=[], name=name)
                wave = self.capture(case, cycles=cycles, before=before,
                                    seconds=case["seconds"])
                self.check_tones(case, wave)
                self.check_loop_length(case, wave)

    def check_loop_length(self, case, wave):
        """The time from a tone to its next start, averaged over the
        capture, is the sum of the script's waits: no drift."""
        capture = read_wave(wave)
        found = ToneAnalysis(capture.samples, capture.rate).segments[1:-1]
        rate = capture.rate
        loop = len(case["tones"])
        expected = sum(ms for _, ms in case["tones"])
        spans = [(found[j + loop].start - found[j].start) * 1000 / rate
                 for j in range(len(found) - loop)]
        self.assertTrue(spans, "less than a loop and a tone: %r" % found)
        mean = sum(spans) / len(spans)
        print("%s: loop %.2f ms (%d expected)" % (case["name"], mean,
                                                  expected), file=sys.stderr)
        self.assertAlmostEqual(mean, expected, delta=LOOP_TOLERANCE_MS)

    def capture(self, case, cycles=dosbox.CYCLES, before=(),
                seconds=shared_table.CAPTURE_SECONDS):
        """Records the player with DOSBox's wave capture; gives the
        capture's path.  The programs `before` run just before the
        player, and only the player runs at `cycles`: a DOSBox too slow
        for the host may miss the keys that start and end the capture."""
        session, window = self.start_or_skip(case, [
            "@ECHO OFF", "ECHO ready> READY.TXT", "PAUSE",
            *cycles_command(cycles), *before,
            dosbox.player_command(case["args"]),
            *dosbox.return_code_chain(), *cycles_command(dosbox.CYCLES),
            "PAUSE"], helpers_=before, limit=60 + 30 * seconds)
        # Keys pressed before the batch waits at PAUSE would be lost.
        self.assertTrue(session.wait_until(
            lambda: os.path.exists(session.path("READY.TXT")), 20),
            "the batch never reached PAUSE")
        self.x.press(window, CAPTURE_KEY)
        self.x.press(window, "Return")
        waves = lambda: glob.glob(os.path.join(session.captures, "*.wav"))
        self.assertTrue(session.wait_until(
            lambda: waves() and os.path.getsize(waves()[0]) >
            seconds * WAVE_BYTES_PER_SECOND, 30 + 20 * seconds),
            "the capture never grew to %.1f s" % seconds)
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
