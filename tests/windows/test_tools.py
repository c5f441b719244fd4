"""The tools cross-built for Windows, under Wine, against the Linux ones.
tonescript-import.exe: the same script, byte for byte, and the same exit
status, for a ringtone, a MIDI file and standard output; an existing file
replaced whole with nothing left beside it; an output that is the input
refused and left as it was; a missing input told.  tonescript-check.exe:
the same report (its lines ending in CR LF on Windows' standard output),
the same warnings, errors and statuses, the same JSON and picture; its
--fix-line-ends refused, the script left as it was.  tonescript-render.exe:
the same WAV file, byte for byte, for a file and standard output, once,
for passes, for seconds and at other rates, an existing file replaced
whole; the same messages and statuses for a missing script, an output
that is the script or a folder, no output and a render longer than a WAV
file holds (found by its second run of itself), nothing written then; a
pass that takes no time told alike; that second run ended with the render
when the render is killed."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from testkit import midi, paths, wine

IMPORT_EXE = os.path.join(os.path.dirname(wine.PLAYER),
                          "tonescript-import.exe")
CHECK_EXE = os.path.join(os.path.dirname(wine.PLAYER), "tonescript-check.exe")
RENDER_EXE = os.path.join(os.path.dirname(wine.PLAYER),
                          "tonescript-render.exe")
LINUX_IMPORT = paths.program("tonescript-import")
RINGTONE = b"Wake:d=8,o=5,b=160:c,e,g,4c6,p,g,2c6\n"


def a_midi_file():
    song = midi.MIDIFile(1)
    song.addTempo(0, 0, 120)
    for beat, key in enumerate((60, 64, 67, 72)):
        song.addNote(0, 0, key, beat, 1, 100)
    return midi.midi_bytes(song)


class WineTools:
    """A Wine prefix for the class and a scratch folder for each test."""
    PROGRAM = None

    @classmethod
    def setUpClass(cls):
        missing = wine.wine_missing()
        if missing:
            raise unittest.SkipTest(missing)
        if not os.path.exists(cls.PROGRAM):
            raise unittest.SkipTest("no %s" % cls.PROGRAM)
        cls.top = tempfile.mkdtemp(prefix="tonescript-wine-tools-")
        try:
            cls.prefix = wine.Prefix(cls.top)
        except Exception:
            shutil.rmtree(cls.top, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        shutil.rmtree(cls.top, ignore_errors=True)

    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=self.top)

    def run_tool(self, command, arguments):
        return subprocess.run(command + list(arguments), cwd=self.dir,
                              env=self.prefix.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def both(self, linux_program, *arguments):
        """The Linux tool's run and the Windows one's, its standard
        output and error with CR LF made LF."""
        linux = self.run_tool([linux_program], arguments)
        windows = self.run_tool(["wine", self.PROGRAM], arguments)
        for stream in ("stdout", "stderr"):
            setattr(windows, stream,
                    getattr(windows, stream).replace(b"\r\n", b"\n"))
        return linux, windows

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()


class WindowsImportTest(WineTools, unittest.TestCase):
    PROGRAM = IMPORT_EXE

    def run_import(self, program, *arguments):
        return self.run_tool(["wine", IMPORT_EXE] if program == "windows"
                             else [LINUX_IMPORT], arguments)

    def test_the_script_is_the_linux_importers(self):
        melodies = [("wake.txt", RINGTONE), ("song.mid", a_midi_file())]
        for name, data in melodies:
            with self.subTest(name):
                self.write(name, data)
                for program in ("linux", "windows"):
                    run = self.run_import(program, name, program + ".ra")
                    self.assertEqual(run.returncode, 0, run.stderr)
                script = self.read("windows.ra")
                self.assertEqual(script, self.read("linux.ra"))
                self.assertIn(b"TONE ", script)
                self.assertEqual(script.count(b"\n"), script.count(b"\r\n"))

    def test_standard_output_takes_the_bytes_as_they_are(self):
        self.write("wake.txt", RINGTONE)
        runs = [self.run_import(program, "wake.txt", "-")
                for program in ("linux", "windows")]
        for run in runs:
            self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(runs[1].stdout, runs[0].stdout)

    def test_an_existing_script_is_replaced_whole(self):
        self.write("wake.txt", RINGTONE)
        self.write("wake.ra", b"OLD\r\n" * 1000)
        run = self.run_import("windows", "wake.txt", "wake.ra")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(self.read("wake.ra").startswith(b"TONE "))
        self.assertEqual(sorted(os.listdir(self.dir)), ["wake.ra", "wake.txt"])

    def test_refusals_keep_what_was_there(self):
        self.write("wake.txt", RINGTONE)
        cases = [
            ("output is the input", ["wake.txt", "wake.txt"], b"itself"),
            ("missing input", ["absent.txt", "out.ra"], b"absent.txt"),
        ]
        for label, arguments, told in cases:
            with self.subTest(label):
                linux = self.run_import("linux", *arguments)
                run = self.run_import("windows", *arguments)
                self.assertEqual(run.returncode, linux.returncode)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(told, run.stderr)
                self.assertEqual(self.read("wake.txt"), RINGTONE)
                self.assertEqual(sorted(os.listdir(self.dir)), ["wake.txt"])


class WindowsCheckTest(WineTools, unittest.TestCase):
    PROGRAM = CHECK_EXE

    def both(self, *arguments):
        return WineTools.both(self, paths.CHECK, *arguments)

    def test_the_report_is_the_linux_checkers(self):
        self.write("clean.ra", b"TONE 440 50\r\nWAIT 100\r\n")
        self.write("lf.ra", b"TONE 440 50\nWAIT 100\n")
        cases = [
            ("no warnings", ["clean.ra"], 0),
            ("warnings", ["lf.ra"], 1),
            ("json", ["--json", "lf.ra"], 1),
            ("missing script", ["absent.ra"], 2),
        ]
        for label, arguments, status in cases:
            with self.subTest(label):
                linux, windows = self.both(*arguments)
                self.assertEqual(linux.returncode, status, linux.stderr)
                self.assertEqual(windows.returncode, status, windows.stderr)
                self.assertEqual(windows.stdout, linux.stdout)
                self.assertEqual(windows.stderr, linux.stderr)

    def test_the_picture_is_the_linux_checkers(self):
        self.write("page.ra", b"TONE 440 50\r\nTONE 880 50\r\n")
        for command, picture in (([paths.CHECK], "linux.svg"),
                                 (["wine", CHECK_EXE], "windows.svg")):
            run = self.run_tool(command, ["--svg", picture, "page.ra"])
            self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.read("windows.svg"), self.read("linux.svg"))
        self.assertIn(b"<svg", self.read("windows.svg"))

    def test_fixing_line_ends_is_refused_and_loses_nothing(self):
        self.write("lf.ra", b"TONE 440 50\nWAIT 100\n")
        windows = self.run_tool(["wine", CHECK_EXE],
                                ["--fix-line-ends", "lf.ra"])
        self.assertEqual(windows.returncode, 2)
        self.assertIn(b"not built on Windows", windows.stderr)
        self.assertEqual(self.read("lf.ra"), b"TONE 440 50\nWAIT 100\n")
        self.assertEqual(os.listdir(self.dir), ["lf.ra"])


class WindowsRenderTest(WineTools, unittest.TestCase):
    PROGRAM = RENDER_EXE
    SCRIPT = b"TONE 440 50\r\nWAIT 30\r\nTONE 1000 20\r\nTONE 330 7\r\n"

    def both(self, *arguments):
        return WineTools.both(self, paths.RENDER, *arguments)

    def test_the_wav_is_the_linux_renders(self):
        self.write("page.ra", self.SCRIPT)
        cases = [
            ("once", []),
            ("passes", ["--passes", "3"]),
            ("seconds at 8 kHz", ["--seconds", "1.5", "--rate", "8000"]),
            ("192 kHz", ["--rate", "192000", "--passes", "2"]),
        ]
        for label, options in cases:
            with self.subTest(label):
                for program, name in ((paths.RENDER, "linux.wav"),
                                      (["wine", RENDER_EXE], "windows.wav")):
                    command = program if isinstance(program, list) \
                        else [program]
                    run = self.run_tool(command,
                                        ["page.ra", name] + options)
                    self.assertEqual(run.returncode, 0, run.stderr)
                wav = self.read("windows.wav")
                self.assertEqual(wav, self.read("linux.wav"))
                self.assertTrue(wav.startswith(b"RIFF"))
                self.assertGreater(len(wav), 44)
        with self.subTest("standard output"):
            linux, windows = self.both("page.ra", "-", "--passes", "2")
            self.assertEqual(windows.returncode, 0, windows.stderr)
            self.assertEqual(windows.stdout, linux.stdout)
            self.assertGreater(len(windows.stdout), 44)

    def test_an_existing_wav_is_replaced_whole(self):
        self.write("page.ra", self.SCRIPT)
        self.write("out.wav", b"OLD" * 100000)
        run = self.run_tool(["wine", RENDER_EXE], ["page.ra", "out.wav"])
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(self.read("out.wav").startswith(b"RIFF"))
        self.assertEqual(sorted(os.listdir(self.dir)), ["out.wav", "page.ra"])

    def test_failures_are_the_linux_renders_and_write_nothing(self):
        self.write("page.ra", self.SCRIPT)
        os.mkdir(os.path.join(self.dir, "folder"))
        cases = [
            ("missing script", ["absent.ra", "out.wav"], 1),
            ("output is the script", ["page.ra", "page.ra"], 2),
            ("output is a folder", ["page.ra", "folder"], 1),
            ("longer than a WAV file",
             ["page.ra", "out.wav", "--passes", "1000000000"], 2),
            ("no output", ["page.ra"], 2),
        ]
        for label, arguments, status in cases:
            with self.subTest(label):
                linux, windows = self.both(*arguments)
                self.assertEqual(linux.returncode, status, linux.stderr)
                self.assertEqual(windows.returncode, status, windows.stderr)
                self.assertEqual(windows.stderr, linux.stderr)
                self.assertEqual(windows.stdout, b"")
                self.assertEqual(self.read("page.ra"), self.SCRIPT)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["folder", "page.ra"])

    def test_a_pass_without_time_is_told_alike(self):
        self.write("still.ra", b"TONE 440 0\r\nTONE 880 0\r\n")
        linux, windows = self.both("still.ra", "-", "--passes", "3")
        self.assertEqual(windows.returncode, linux.returncode, windows.stderr)
        self.assertIn(b"takes no time", windows.stderr)
        self.assertEqual(windows.stderr, linux.stderr)
        self.assertEqual(windows.stdout, linux.stdout)

    def renders_of(self, script):
        """The PIDs of the renders of `script` running now."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read()
            except OSError:
                continue
            if b"tonescript-render.exe" in command and \
                    script.encode() in command:
                found.append(int(pid))
        return found

    def test_the_length_check_ends_with_a_killed_render(self):
        # A pass of 48 samples behind 10 kB to read: the length check
        # would run for hours.
        script = "slow-%d.ra" % os.getpid()
        self.write(script, b"WAIT 0 1\r\n" * 1000 + b"WAIT 1\r\n")
        render = subprocess.Popen(
            ["wine", RENDER_EXE, script, "out.wav", "--passes",
             "1000000000"], cwd=self.dir, env=self.prefix.env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while len(self.renders_of(script)) < 2:
                self.assertLess(time.monotonic(), deadline,
                                "the length check never started")
                self.assertIsNone(render.poll())
                time.sleep(0.1)
            render.send_signal(signal.SIGKILL)
            render.wait(timeout=10)
            deadline = time.monotonic() + 10
            while self.renders_of(script):
                self.assertLess(time.monotonic(), deadline,
                                "the length check outlived the render")
                time.sleep(0.1)
        finally:
            for pid in self.renders_of(script):
                os.kill(pid, signal.SIGKILL)
            if render.poll() is None:
                render.kill()
                render.wait()
        self.assertEqual(sorted(os.listdir(self.dir)), [script])


if __name__ == "__main__":
    unittest.main()
