"""tonescript-render: the built program run as a user runs it."""

import contextlib
import os
import re
import select
import shutil
import signal
import stat
import subprocess
import time
import tty
import unittest

from testkit import terminal

from testkit.analysis import ToneAnalysis
from testkit.cases import PlayerTestCase
from testkit.full_disk import full_disk
from testkit.paths import EXAMPLES, RENDER, SANITIZED, SOURCE_ROOT
from testkit.processes import file_size_limit
from testkit.recordings import read_wave
from testkit.scripts import STOP_FILE, crlf, heard_hz


# No test render writes more than this: a fault that would write
# gigabytes ends at it instead.
FILE_LIMIT = 64 << 20


class RenderTestCase(PlayerTestCase):
    def render(self, *args, timeout=60):
        p = subprocess.run([RENDER, *args], cwd=self.dir, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout,
                           preexec_fn=file_size_limit(FILE_LIMIT))
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def start_render(self, *args, stdout=subprocess.DEVNULL, limit=FILE_LIMIT):
        """The render as a process of its own, its messages captured."""
        p = subprocess.Popen([RENDER, *args], cwd=self.dir, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.PIPE,
                             preexec_fn=file_size_limit(limit))
        self.processes.append(p)
        return p

    def run_render(self, *args, stdout=subprocess.DEVNULL):
        """(status, standard output or None, standard error as text)."""
        p = self.start_render(*args, stdout=stdout)
        out, err = p.communicate(timeout=30)
        return p.returncode, out, err.decode()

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
            # 0.29 * 48000 is 13919.999999999998 in floating point.
            ("seconds round to the nearest sample", ["--seconds", "0.29"],
             13920),
            ("half a sample rounds up", ["--seconds", "0.0000105"], 1),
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
        for args in ([], ["--passes", "1000000000"]):
            with self.subTest(args=args):
                status, out, err = self.render(*args, "s.ra", "out.wav",
                                               timeout=20)
                self.assertEqual((status, out), (0, ""))
                self.assertIn("s.ra", err)
                self.assertIn("takes no time", err)
                self.assertEqual(len(self.read_wav("out.wav")[1]), 0)

    def test_a_length_shorter_than_a_sample_is_blamed(self):
        self.write("s.ra", crlf("TONE 440 7", "WAIT 3"))
        status, out, err = self.render("--seconds", "1e-9", "s.ra",
                                       "out.wav")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("--seconds: 1e-09 s at 48000 Hz rounds to no sample",
                      err)
        self.assertNotIn("takes no time", err)
        self.assertEqual(self.files(), ["s.ra"])

    def test_seconds_of_a_pass_of_no_time(self):
        """The player sounds one pitch without end, or changes the pitch as
        fast as the processor runs, which no file can hold."""
        cases = [
            ("one pitch", ("TONE 440 0", "REM nothing"), 0, 48000, ""),
            ("silence", ("REM nothing",), 0, 48000, ""),
            ("two pitches", ("TONE 440 0", "TONE 880 0"), 1, None,
             "takes no time and changes the pitch"),
        ]
        for what, lines, expected, frames, message in cases:
            with self.subTest(what):
                self.write("s.ra", crlf(*lines))
                status, out, err = self.render("--seconds", "1", "s.ra",
                                               "out.wav", timeout=20)
                self.assertEqual((status, out), (expected, ""))
                self.assertIn(message, err)
                if frames is None:
                    self.assertFalse(os.path.exists(self.path("out.wav")))
                    continue
                rate, samples = self.read_wav("out.wav")
                self.assertEqual(len(samples), frames)
                if "TONE 440 0" in lines:
                    # 440 Hz: a rise through zero every 1/440 s.
                    rises = sum(1 for a, b in zip(samples, samples[1:])
                                if a < 0 <= b)
                    self.assertIn(rises, (439, 440, 441))
                else:
                    self.assertEqual(max(samples), min(samples))
                os.remove(self.path("out.wav"))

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
            ("longer than a WAV file holds",
             ["--seconds", "20000", "--rate", "192000", "s.ra", "out.wav"],
             2, "at most 2147479552 samples, 11184 s at 192000 Hz"),
            ("an endless device",
             ["--seconds", "1", "/dev/zero", "out.wav"], 1,
             "/dev/zero: 16777216 bytes read without a wait"),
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


class RenderLengthTest(RenderTestCase):
    """A render too long for a WAV file is refused before anything is
    written; its length is found by running through the script first."""

    # 65,534 ms, the longest wait a line can ask for.
    LONGEST = "WAIT 13107"

    def setUp(self):
        super().setUp()
        # 6,553 s a pass: 41 passes at 8000 Hz are beyond the 268,434 s a
        # WAV file holds there.
        self.write("hundred.ra", crlf(*[self.LONGEST] * 100))
        # 109 hours in a single pass, beyond a WAV file at any rate.
        self.write("long.ra", crlf(*[self.LONGEST] * 6000))
        os.mkdir(self.path("tmp"))
        self.env["TMPDIR"] = self.path("tmp")
        os.mkfifo(self.path("out.fifo"))

    def assert_nothing_written(self):
        self.assertEqual(self.files(),
                         ["hundred.ra", "long.ra", "out.fifo", "tmp"])
        self.assertEqual(os.listdir(self.path("tmp")), [])

    def test_too_long_is_refused_before_any_output(self):
        passes = ("hundred.ra: 41 passes at 8000 Hz would be longer than a "
                  "WAV file holds: at most 2147479552 samples, 268434 s at "
                  "8000 Hz, reached in pass 41")
        once = ("long.ra: 1 pass at 48000 Hz would be longer than a WAV "
                "file holds: at most 2147479552 samples, 44739 s at "
                "48000 Hz")
        at_8000 = ["--rate", "8000", "--passes", "41", "hundred.ra"]
        cases = [
            ("--passes", [*at_8000, "out.wav"], passes),
            ("the default single pass", ["long.ra", "out.wav"], once),
            ("--passes at the highest rate",
             ["--rate", "192000", "--passes", "2", "hundred.ra", "out.wav"],
             "2 passes at 192000 Hz would be longer than a WAV file holds: "
             "at most 2147479552 samples, 11184 s at 192000 Hz, reached in "
             "pass 2"),
            # No reader ever opens the FIFO: a render that opened it would
            # wait for ever.
            ("a FIFO not opened", [*at_8000, "out.fifo"], passes),
            ("before the output's folder is looked at",
             [*at_8000, "nowhere/out.wav"], passes),
        ]
        for what, args, message in cases:
            with self.subTest(what):
                status, out, err = self.render(*args, timeout=30)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)
                self.assertIn("--seconds", err)
                self.assert_nothing_written()

    def test_too_long_writes_nothing_to_standard_output(self):
        status, out, err = self.run_render("long.ra", "-",
                                           stdout=subprocess.PIPE)
        self.assertEqual((status, out), (2, b""))
        self.assertIn("44739 s at 48000 Hz", err)
        self.assert_nothing_written()

    def test_long_but_legal_renders(self):
        self.write("one.ra", crlf(self.LONGEST))
        cases = [
            ("--passes", ["--passes", "3", "one.ra"], 3 * 524272),
            ("--seconds cuts what --passes could not hold",
             ["--passes", "41", "--seconds", "10", "hundred.ra"], 80000),
        ]
        for what, args, frames in cases:
            with self.subTest(what):
                status, _, err = self.render("--rate", "8000", *args,
                                             "out.wav")
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(len(self.read_wav("out.wav")[1]), frames)
                os.remove(self.path("out.wav"))


class RenderOutputTest(RenderTestCase):
    """The render never replaces what it is given."""

    def setUp(self):
        super().setUp()
        self.write("s.ra", crlf("TONE 440 10", "TONE 880 5"))
        # The folder where a render for standard output, a device or a FIFO
        # is held until it is complete.
        os.mkdir(self.path("tmp"))
        self.env["TMPDIR"] = self.path("tmp")
        status, _, err = self.render("s.ra", "reference.wav")
        self.assertEqual((status, err), (0, ""))
        with open(self.path("reference.wav"), "rb") as f:
            self.reference = f.read()
        self.assertEqual(len(self.reference), 44 + 2 * 7200)

    def assert_only(self, *names):
        self.assertEqual(self.files(), sorted(["reference.wav", "s.ra", "tmp",
                                               *names]))
        self.assertEqual(os.listdir(self.path("tmp")), [])

    def test_dash_is_standard_output(self):
        status, out, err = self.run_render("s.ra", "-",
                                           stdout=subprocess.PIPE)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, self.reference)
        self.assert_only()

    def test_standard_output_redirected_to_a_device_or_a_full_disk(self):
        cases = [
            ("/dev/null", lambda: contextlib.nullcontext(os.devnull), 0, ""),
            ("a full disk", full_disk, 1,
             "cannot write standard output: No space left on device"),
        ]
        for what, target, expected, message in cases:
            with self.subTest(what), target() as path, \
                    open(path, "wb") as redirect:
                status, _, err = self.run_render("s.ra", "-",
                                                 stdout=redirect)
                self.assertEqual(status, expected)
                self.assertIn(message, err)
                self.assert_only()

    def test_a_fifo_is_written_in_place(self):
        os.mkfifo(self.path("out.fifo"))
        # Opened without waiting, so that a render that never opens it
        # cannot hang the test; no writer has come yet, so no end either.
        reader = os.open(self.path("out.fifo"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        p = self.start_render("s.ra", "out.fifo")
        got = b""
        while select.select([reader], [], [], 10)[0]:
            data = os.read(reader, 65536)
            if not data:
                break
            got += data
        self.assertEqual(p.communicate(timeout=30)[1], b"")
        self.assertEqual(p.returncode, 0)
        self.assertEqual(got, self.reference)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("out.fifo")).st_mode))
        self.assert_only("out.fifo")

    def test_a_terminal_is_written_in_place(self):
        master, slave = terminal.open_terminal(translate_newlines=False)
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        tty.setraw(slave)
        os.symlink(os.ttyname(slave), self.path("terminal"))
        p = self.start_render("s.ra", "terminal")
        got = terminal.read_output(master, quiet=1.0)
        self.assertEqual(p.communicate(timeout=30)[1], b"")
        self.assertEqual(p.returncode, 0)
        self.assertEqual(got, self.reference)
        self.assertTrue(os.path.islink(self.path("terminal")))
        self.assert_only("terminal")

    def test_a_link_to_a_file_stays_a_link(self):
        self.write("real.wav", b"old")
        os.symlink("real.wav", self.path("link.wav"))
        status, _, err = self.render("s.ra", "link.wav")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(os.path.islink(self.path("link.wav")))
        with open(self.path("real.wav"), "rb") as f:
            self.assertEqual(f.read(), self.reference)
        self.assert_only("link.wav", "real.wav")

    def test_the_script_itself_is_refused_as_output(self):
        os.link(self.path("s.ra"), self.path("hard.ra"))
        os.symlink("s.ra", self.path("soft.ra"))
        with open(self.path("s.ra"), "rb") as f:
            script = f.read()
        cases = [
            ("the same name", "s.ra", None),
            ("another path", "./s.ra", None),
            ("a hard link", "hard.ra", None),
            ("a symbolic link", "soft.ra", None),
            ("standard output appending to it", "-", "s.ra"),
        ]
        for what, output, appended in cases:
            with self.subTest(what):
                if appended:
                    with open(self.path(appended), "ab") as redirect:
                        status, _, err = self.run_render("s.ra", output,
                                                         stdout=redirect)
                else:
                    status, _, err = self.run_render("s.ra", output)
                self.assertEqual(status, 2)
                self.assertIn("is the script s.ra itself", err)
                with open(self.path("s.ra"), "rb") as f:
                    self.assertEqual(f.read(), script)
                self.assert_only("hard.ra", "soft.ra")

    def test_names_up_to_the_longest_a_folder_takes(self):
        for length in (243, 244, 250, 255):
            name = "n" * (length - 4) + ".wav"
            with self.subTest(length=length):
                status, _, err = self.render("s.ra", name)
                self.assertEqual((status, err), (0, ""))
                with open(self.path(name), "rb") as f:
                    self.assertEqual(f.read(), self.reference)
                os.remove(self.path(name))
                self.assert_only()


class RenderInterruptTest(RenderTestCase):
    """Every end the render can see removes its temporary file."""

    def start_waiting_render(self):
        """A render that waits at the open of its script, a FIFO no one
        writes, once its temporary file is there."""
        os.mkfifo(self.path("s.fifo"))
        p = self.start_render("s.fifo", "out.wav")
        end = time.monotonic() + 10
        while not any(".part-" in name for name in self.files()):
            if time.monotonic() > end or p.poll() is not None:
                self.fail("no temporary file: %r" % (p.communicate(),))
            time.sleep(0.01)
        return p

    def test_every_ending_signal_removes_the_temporary_file(self):
        for signal_number in (
                signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2,
                signal.SIGALRM, signal.SIGXCPU, signal.SIGXFSZ,
                signal.SIGVTALRM, signal.SIGPROF, signal.SIGPWR,
                signal.SIGABRT, signal.SIGRTMIN):
            with self.subTest(signal.Signals(signal_number).name
                              if signal_number != signal.SIGRTMIN
                              else "SIGRTMIN"):
                p = self.start_waiting_render()
                p.send_signal(signal_number)
                p.communicate(timeout=10)
                self.assertEqual(p.returncode, -signal_number)
                os.remove(self.path("s.fifo"))
                self.assertEqual(self.files(), [])

    def test_the_file_size_limit_removes_the_temporary_file(self):
        self.write("s.ra", crlf("TONE 440 1000"))
        p = self.start_render("--seconds", "60", "s.ra", "out.wav",
                              limit=64 << 10)
        p.communicate(timeout=30)
        self.assertEqual(p.returncode, -signal.SIGXFSZ)
        self.assertEqual(self.files(), ["s.ra"])


def manual_page(name):
    """The page's text, its font escapes and hyphen escapes removed."""
    with open(os.path.join(SOURCE_ROOT, "doc", name)) as f:
        text = f.read()
    return re.sub(r"\s+", " ", re.sub(r"\\f[BIRP]|\\", "", text))


class RenderPipeTest(RenderTestCase):
    """A render into a pipe whose reader goes away, as `| head -c10`."""

    def setUp(self):
        super().setUp()
        self.write("s.ra", crlf("TONE 440 100"))
        os.mkdir(self.path("tmp"))
        self.env["TMPDIR"] = self.path("tmp")

    def render_into_head(self, preexec_fn=None):
        p = subprocess.Popen([RENDER, "--seconds", "60", "s.ra", "-"],
                             cwd=self.dir, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.processes.append(p)
        self.assertEqual(len(p.stdout.read(10)), 10)
        p.stdout.close()
        err = p.stderr.read().decode()
        p.stderr.close()
        return p.wait(timeout=60), err

    def test_a_reader_gone_ends_the_render_by_sigpipe_as_the_page_says(self):
        """As a filter ends: by SIGPIPE, without a word (status 141 in the
        shell), leaving nothing behind."""
        self.assertEqual(self.render_into_head(), (-signal.SIGPIPE, ""))
        self.assertEqual(os.listdir(self.path("tmp")), [])
        page = manual_page("tonescript-render.1")
        for said in ("ends the render by SIGPIPE", "status 141 in the shell"):
            self.assertTrue(said in page, f"the page says {said!r}")

    def test_where_sigpipe_is_ignored_a_reader_gone_is_status_1(self):
        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        status, err = self.render_into_head(ignore_sigpipe)
        self.assertEqual(status, 1)
        self.assertIn("cannot write standard output: Broken pipe", err)
        self.assertEqual(os.listdir(self.path("tmp")), [])


class RenderBlockTest(RenderTestCase):
    """The samples go out in blocks, not in one write a line."""

    @unittest.skipUnless(shutil.which("strace"), "counts writes with strace")
    @unittest.skipIf(SANITIZED, "the leak checker cannot run under ptrace")
    def test_a_long_script_is_written_in_blocks(self):
        self.write("s.ra", crlf("TONE 440 1", "TONE 880 1") * 50_000)
        counts = self.path("writes.txt")
        p = subprocess.run(["strace", "-f", "-c", "-e", "trace=write", "-o",
                            counts, RENDER, "--rate", "8000", "s.ra",
                            "out.wav"], cwd=self.dir, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=120)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        self.assertEqual(len(self.read_wav("out.wav")[1]), 8_000_000)
        with open(counts) as f:
            # % time, seconds, usecs/call, calls, [errors,] syscall
            (calls,) = [int(line.split()[3]) for line in f
                        if line.split()[-1:] == ["write"]]
        # 16 MB of samples: a few blocks, not 100,000 writes.
        self.assertLess(calls, 100)

    @unittest.skipUnless(os.geteuid() == 0, "mounts a small tmpfs")
    def test_a_full_disk_fails_and_leaves_no_file(self):
        disk = self.path("disk")
        os.mkdir(disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m",
                                  "tmpfs", disk], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a tmpfs: " + mounted.stderr.decode())
        self.addCleanup(subprocess.run, ["umount", disk], check=True)
        self.write("s.ra", crlf("TONE 440 1", "TONE 880 1"))
        status, _, err = self.render("--seconds", "60", "s.ra",
                                     "disk/out.wav")
        self.assertEqual(status, 1)
        self.assertIn("cannot write disk/out.wav: No space left on device",
                      err)
        self.assertEqual(os.listdir(disk), [])


if __name__ == "__main__":
    unittest.main()
