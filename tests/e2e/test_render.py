"""tonescript-render: the built program run as a user runs it."""

import os
import signal
import subprocess
import time
import unittest

from testkit.analysis import ToneAnalysis
from testkit.cases import PlayerTestCase
from testkit.paths import EXAMPLES, RENDER
from testkit.recordings import read_wave
from testkit.scripts import STOP_FILE, crlf, heard_hz


class RenderTestCase(PlayerTestCase):
    def render(self, *args, timeout=60):
        p = subprocess.run([RENDER, *args], cwd=self.dir, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def read_wav(self, name):
        """(rate, samples) of a 16-bit mono WAV file whose header names
        all its samples."""
        wave = read_wave(self.path(name))
        self.assertEqual((wave.channels, wave.bits), (1, 16))
        self.assertEqual(wave.declared_frames, len(wave.samples))
        return wave.rate, wave.samples

    def files(self):
        return sorted(os.listdir(self.dir))


class RenderTest(RenderTestCase):
    def test_changes_fall_on_their_samples(self):
        # 10 ms at 22,050 Hz is 220.5 samples: the boundaries are rounded on
        # the running total.
        self.write("s.ra", crlf("TONE 440 3", "TONE 880 1", "WAIT 2",
                                "TONE 660 1", "TONE 1000 4"))
        lines = [(440, 30), (880, 30), (660, 10), (1000, 40)]
        for rate in (22050, 44100, 48000):
            with self.subTest(rate=rate):
                status, _, err = self.render("--rate", str(rate), "--passes",
                                             "2", "s.ra", "out.wav")
                self.assertEqual((status, err), (0, ""))
                got_rate, samples = self.read_wav("out.wav")
                self.assertEqual(got_rate, rate)
                self.assertEqual(len(samples), (220 * rate + 500) // 1000)
                segments = ToneAnalysis(samples, rate).segments
                self.assertEqual(len(segments), 2 * len(lines))
                total = 0
                for segment, (hz, ms) in zip(segments, lines * 2):
                    boundary = (total * rate + 500) // 1000
                    self.assertAlmostEqual(segment.start, boundary, delta=0.5)
                    self.assertAlmostEqual(segment.hz / heard_hz(hz), 1,
                                           delta=1e-4)
                    total += ms

    def test_lengths(self):
        self.write("s.ra", crlf("TONE 440 7", "WAIT 3"))
        cases = [
            ("once through by default", [], 4800),
            ("passes", ["--passes", "3"], 14400),
            ("seconds end inside a line", ["--seconds", "0.125"], 6000),
            ("the first end wins", ["--seconds", "10", "--passes", "2"],
             9600),
            ("seconds before passes", ["--seconds", "0.05", "--passes", "2"],
             2400),
        ]
        for what, args, frames in cases:
            with self.subTest(what):
                status, _, err = self.render(*args, "s.ra", "out.wav")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(len(self.read_wav("out.wav")[1]), frames)

    def test_without_a_tone_the_file_is_silence_of_the_scripts_length(self):
        self.write("s.ra", crlf("WAIT 25", "TONE 5 10"))
        self.assertEqual(self.render("s.ra", "out.wav")[0], 0)
        samples = self.read_wav("out.wav")[1]
        self.assertEqual(len(samples), 16800)
        self.assertEqual(max(samples), 0)
        self.assertEqual(min(samples), 0)

    def test_a_script_that_takes_no_time_stops_with_a_note(self):
        self.write("s.ra", crlf("TONE 440 0", "REM nothing"))
        for args in ([], ["--seconds", "5"], ["--passes", "1000000000"]):
            with self.subTest(args=args):
                status, out, err = self.render(*args, "s.ra", "out.wav",
                                               timeout=20)
                self.assertEqual((status, out), (0, ""))
                self.assertIn("s.ra", err)
                self.assertIn("takes no time", err)
                self.assertEqual(len(self.read_wav("out.wav")[1]), 0)

    def test_the_stop_file_does_not_stop_a_render(self):
        self.write(STOP_FILE, b"")
        self.write("s.ra", crlf("TONE 440 10"))
        self.assertEqual(self.render("s.ra", "out.wav")[0], 0)
        self.assertEqual(len(self.read_wav("out.wav")[1]), 4800)

    def test_a_long_script_name_is_cut_as_the_player_cuts_it(self):
        # The player takes only the first 79 characters of its argument,
        # and so does the render, with a warning.
        folder = "f" * 60
        os.mkdir(self.path(folder))
        name = os.path.join(folder, "s" * 40 + ".ra")
        self.write(name, crlf("TONE 440 1"))
        self.write(name[:79], crlf("TONE 440 2"))
        status, out, err = self.render(name, "out.wav")
        self.assertEqual((status, out), (0, ""))
        self.assertIn(f'warning: the player reads "{name[:79]}"', err)
        self.assertEqual(len(self.read_wav("out.wav")[1]), 960)

    def test_an_example_renders(self):
        status, _, err = self.render(os.path.join(EXAMPLES, "siren.ra"),
                                     "out.wav")
        self.assertEqual((status, err), (0, ""))
        rate, samples = self.read_wav("out.wav")
        self.assertGreater(len(samples), 0)
        # -12 dBFS flat parts, about 18 % overshoot: well clear of clipping.
        self.assertLess(max(abs(v) for v in samples), 0.4 * 32768)


class RenderErrorTest(RenderTestCase):
    def test_errors_leave_no_file(self):
        self.write("s.ra", crlf("TONE 440 1"))
        os.mkdir(self.path("folder"))
        cases = [
            ("missing script", ["missing.ra", "out.wav"], 1,
             "cannot open missing.ra"),
            ("script is a folder", ["folder", "out.wav"], 1,
             "cannot open folder"),
            ("output folder missing", ["s.ra", "nowhere/out.wav"], 1,
             "cannot write nowhere/out.wav"),
            ("output is a folder", ["s.ra", "folder"], 1,
             "cannot write folder"),
            ("no output named", ["s.ra"], 2, "OUT"),
            ("bad option", ["--rate", "1", "s.ra", "out.wav"], 2, "--rate"),
        ]
        for what, args, expected, message in cases:
            with self.subTest(what):
                status, out, err = self.render(*args)
                self.assertEqual((status, out), (expected, ""))
                self.assertIn(message, err)
                self.assertEqual(self.files(), ["folder", "s.ra"])

    def test_an_interrupted_render_leaves_no_file(self):
        self.write("s.ra", crlf("TONE 440 6000"))
        p = subprocess.Popen([RENDER, "--seconds", "40000", "s.ra",
                              "out.wav"], cwd=self.dir,
                             stdin=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.processes.append(p)
        time.sleep(0.3)
        self.assertIsNone(p.poll(), "the render should still be running")
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(10), -signal.SIGTERM)
        self.assertEqual(self.files(), ["s.ra"])


if __name__ == "__main__":
    unittest.main()
