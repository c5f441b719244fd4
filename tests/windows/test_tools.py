"""tonescript-import.exe under Wine: the same script, byte for byte, and the
same exit status as the Linux importer gives, for a ringtone, a MIDI file
and standard output; an existing file replaced whole with nothing left
beside it; an output that is the input refused and left as it was; a
missing input told."""

import os
import shutil
import subprocess
import tempfile
import unittest

from testkit import midi, paths, wine

IMPORT_EXE = os.path.join(os.path.dirname(wine.PLAYER),
                          "tonescript-import.exe")
LINUX_IMPORT = paths.program("tonescript-import")
RINGTONE = b"Wake:d=8,o=5,b=160:c,e,g,4c6,p,g,2c6\n"


def a_midi_file():
    song = midi.MIDIFile(1)
    song.addTempo(0, 0, 120)
    for beat, key in enumerate((60, 64, 67, 72)):
        song.addNote(0, 0, key, beat, 1, 100)
    return midi.midi_bytes(song)


class WindowsImportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = wine.wine_missing()
        if missing:
            raise unittest.SkipTest(missing)
        if not os.path.exists(IMPORT_EXE):
            raise unittest.SkipTest("no %s" % IMPORT_EXE)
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

    def run_import(self, program, *arguments, stdin=None):
        command = (["wine", IMPORT_EXE] if program == "windows"
                   else [LINUX_IMPORT])
        return subprocess.run(command + list(arguments), cwd=self.dir,
                              env=self.prefix.env, input=stdin,
                              capture_output=True, timeout=60)

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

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


if __name__ == "__main__":
    unittest.main()
