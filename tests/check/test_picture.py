"""tonescript-check --svg: the picture of one pass, read back as XML: the
bars where the tones sound, at their pitch, with their lines on hover, the
silence left empty, the warnings marked, and any name or byte kept from
breaking the document."""

import json
import os
import random
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from testkit.paths import CHECK, EXAMPLES

SVG = "{http://www.w3.org/2000/svg}"


def title_of(element):
    title = element.find(SVG + "title")
    return "" if title is None else title.text


class PictureTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-svg-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def draw(self, script, out="pass.svg"):
        """(status, stdout, stderr) of --svg; the picture is in self.svg."""
        p = subprocess.run([CHECK, "--svg", out, script], cwd=self.dir,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def picture(self, out="pass.svg"):
        return ET.parse(self.path(out)).getroot()

    def labels(self):
        return {t.text for t in self.picture().iter(SVG + "text")}

    def bars(self, root):
        return [r for r in root.iter(SVG + "rect") if r.get("class") == "tone"]

    def test_every_example_draws_a_bar_for_each_wait(self):
        """Bars of one pass and the start of the next, each with its line;
        a higher pitch is drawn higher."""
        for example, lines in [("page.ra", 7), ("siren.ra", 50),
                               ("trill.ra", 8), ("alarm.ra", 2)]:
            with self.subTest(example):
                status, out, err = self.draw(os.path.join(EXAMPLES, example))
                self.assertEqual((status, out, err), (0, "", ""))
                bars = self.bars(self.picture())
                drawn = {int(b.get("data-line")) for b in bars}
                self.assertEqual(drawn, set(range(1, lines + 1)))
                for bar in bars:
                    self.assertRegex(title_of(bar), r"^line \d+: ")

    def test_pitch_goes_up_the_picture_on_a_log_axis(self):
        # An octave apart each: equal steps on a logarithmic axis.
        script = self.write("octaves.ra", b"TONE 220 10\r\nTONE 440 10\r\n"
                            b"TONE 880 10\r\n")
        self.draw(script)
        first_pass = [b for b in self.bars(self.picture())
                      if b.get("data-pass") == "1"]
        y = [float(b.get("y")) for b in first_pass]
        self.assertGreater(y[0], y[1])
        self.assertGreater(y[1], y[2])
        self.assertAlmostEqual(y[0] - y[1], y[1] - y[2], delta=0.5)
        self.assertIn("A4", title_of(first_pass[1]))
        # Over two octaves only the Cs are named; within two octaves every
        # natural note.
        self.assertTrue({"C4", "C5"} <= self.labels(), self.labels())
        self.draw(os.path.join(EXAMPLES, "trill.ra"))
        self.assertTrue({"E5", "F5", "G5", "A5", "B5"} <= self.labels(),
                        self.labels())

    def test_silence_before_the_first_tone_has_no_bar(self):
        script = self.write("late.ra", b"WAIT 100\r\nTONE 440 100\r\n")
        self.draw(script)
        root = self.picture()
        bars = self.bars(root)
        first_pass = [b for b in bars if b.get("data-pass") == "1"]
        self.assertEqual([int(b.get("data-line")) for b in first_pass], [2])
        texts = [t.text for t in root.iter(SVG + "text")]
        self.assertIn("silent", texts)
        # In the next pass the tone sounds on through the WAIT.
        self.assertTrue(any("from line 2 of the pass before" in title_of(b)
                            for b in bars))

    def test_time_axis_is_in_seconds(self):
        self.draw(os.path.join(EXAMPLES, "page.ra"))
        ticks = [t.text for t in self.picture().iter(SVG + "text")
                 if t.text and t.text.endswith(" s")]
        self.assertIn("0 s", ticks)
        self.assertIn("1 s", ticks)

    def test_warnings_are_marked_with_their_lines(self):
        script = self.write("warned.ra", b"TONE 440 50\r\ntone 880 5\r\n"
                            b"TONE 10 20\r\n")
        status, out, _ = self.draw(script)
        self.assertEqual(status, 1)
        self.assertIn("warned.ra:2:1: warning: lowercase-keyword", out)
        marks = [g for g in self.picture().iter(SVG + "g")
                 if g.get("class") == "warning"]
        self.assertEqual([g.get("data-line") for g in marks], ["2", "3"])
        self.assertIn("lowercase-keyword", title_of(marks[0]))
        self.assertIn("ignored-tone", title_of(marks[1]))

    def test_a_pass_without_time_says_so_and_holds_its_pitch(self):
        # Unix line ends make one line whose wait does not convert: the
        # player rereads it at once, holding 440 Hz.
        cases = [("spin.ra", b"TONE 440 0\r\n", "440.13 Hz"),
                 ("unix.ra", b"TONE 440 50\nWAIT 100\n", "440.13 Hz"),
                 ("mute.ra", b"WAIT 0\r\n", None)]
        for name, data, held in cases:
            with self.subTest(name=name):
                self.assertEqual(self.draw(self.write(name, data))[0], 1)
                root = self.picture()
                texts = " ".join(t.text or "" for t in root.iter(SVG + "text"))
                self.assertIn("nothing waits", texts)
                bars = self.bars(root)
                if held is None:
                    self.assertEqual(bars, [])
                    continue
                self.assertEqual([b.get("data-line") for b in bars], ["1"])
                self.assertIn(held + " (A4 +0 cents) sounds on without end",
                              texts)
                self.assertIn("without end", title_of(bars[0]))

    def test_any_byte_and_name_still_give_a_valid_document(self):
        name = 'a<b>&"\xe9.ra'
        script = self.write(name, b"TONE 440 10 <&>\"\x00\xff\r\n\x1b]0;x\x07\r\n")
        status, _, _ = self.draw(name)
        self.assertEqual(status, 1)
        with open(self.path("pass.svg"), "rb") as f:
            document = f.read()
        self.assertTrue(all(b < 0x80 for b in document))
        root = ET.fromstring(document)
        self.assertIn("\\x00\\xFF", title_of(self.bars(root)[0]))
        self.assertTrue(os.path.exists(script))

    def test_standard_output_and_failures(self):
        page = os.path.join(EXAMPLES, "page.ra")
        p = subprocess.run([CHECK, "--svg", "-", page], capture_output=True,
                           timeout=60)
        self.assertEqual(p.returncode, 0)
        ET.fromstring(p.stdout)
        cases = [
            (["--svg", "x.svg", page, page], "one script"),
            (["--svg", "x.svg", "missing.ra"], "No such file"),
            (["--svg", "no-folder/x.svg", page], "temporary file"),
            (["--svg", "x.svg", "--json", page], "excludes"),
        ]
        for arguments, message in cases:
            with self.subTest(" ".join(arguments[:2])):
                p = subprocess.run([CHECK, *arguments], cwd=self.dir,
                                   capture_output=True, timeout=60)
                self.assertEqual(p.returncode, 2)
                self.assertIn(message, p.stderr.decode())
                self.assertEqual(os.listdir(self.dir), [])

    def carried_bars_hold(self, script):
        """Draws `script` and checks its bars against the checker's own
        reading (--json): each bar names the line that set its pitch, also
        across the rewind, lies within the frame, and a higher pitch is
        drawn higher."""
        p = subprocess.run([CHECK, "--json", script], cwd=self.dir,
                           capture_output=True, timeout=60)
        lines = json.loads(p.stdout)["lines"]
        pitch_of = {l["line"]: l["pitch_hz"] for l in lines
                    if l.get("pitch_hz") is not None}
        self.draw(script)
        root = self.picture()
        frame_top, frame_bottom, frame_left, frame_right = 56, 352, 64, 936
        last_set = max(pitch_of) if pitch_of else None
        heights = []
        for bar in self.bars(root):
            line = int(bar.get("data-line"))
            setter = int(bar.get("data-pitch-line"))
            before = [n for n in pitch_of if n <= line]
            if bar.get("data-pass") == "2" and not before:
                expected = last_set
                self.assertIn(f"from line {expected} of the pass before",
                              title_of(bar))
            else:
                expected = max(before)
            self.assertEqual(setter, expected, title_of(bar))
            x, y = float(bar.get("x")), float(bar.get("y"))
            width, height = float(bar.get("width")), float(bar.get("height"))
            self.assertGreaterEqual(y, frame_top)
            self.assertLessEqual(y + height, frame_bottom)
            self.assertGreaterEqual(x, frame_left)
            self.assertLessEqual(x + width, frame_right + 0.01)
            heights.append((pitch_of[setter], y))
        heights.sort()
        for (low, low_y), (high, high_y) in zip(heights, heights[1:]):
            if high > low:
                self.assertLess(high_y, low_y, (low, high))

    def test_the_pitch_carried_across_the_rewind(self):
        for name, lines in [
                ("silence, then a tone of no wait", ("WAIT 41", "TONE 3375 0")),
                ("the last tone lower and of no wait",
                 ("WAIT 10", "TONE 1098 10", "WAIT 5", "TONE 656 0"))]:
            with self.subTest(name):
                script = self.write("s.ra", b"".join(
                    line.encode() + b"\r\n" for line in lines))
                self.carried_bars_hold(script)

    def test_random_scripts_against_the_checkers_own_reading(self):
        chance = random.Random(18)
        for number in range(150):
            lines = []
            for _ in range(chance.randint(1, 8)):
                wait = chance.choice([0, 0, 1, 5, 10, 41, 300])
                if chance.random() < 0.6:
                    lines.append(f"TONE {chance.randint(19, 20000)} {wait}")
                else:
                    lines.append(f"WAIT {wait}")
            with self.subTest(number=number, script=lines):
                script = self.write("r.ra", b"".join(
                    line.encode() + b"\r\n" for line in lines))
                self.carried_bars_hold(script)

    def test_the_picture_replaces_an_old_one_whole(self):
        self.write("pass.svg", b"old")
        self.draw(os.path.join(EXAMPLES, "alarm.ra"))
        self.picture()
        self.assertEqual(sorted(os.listdir(self.dir)), ["pass.svg"])


if __name__ == "__main__":
    unittest.main()
