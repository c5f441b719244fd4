"""The web studio in a real browser (headless Chromium): a shared link
opens its script and explains it line by line, the page's render gives
tonescript-render's samples, Play and ESC give the script's tones and stop
after the current line, Stop silences at once, one play at a time, links
and edits kept, the faults said, and the page looks right and passes
axe-core at a desktop and a phone width.

Needs build-web (emcmake cmake -S . -B build-web && cmake --build build-web),
the native build's tonescript-render and Debian's chromium; without them the
tests are skipped, unless TONESCRIPT_WEB_REQUIRED is set (as .ci/web does)."""

import base64
import json
import os
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zlib
from xml.etree import ElementTree

from studio_page import StudioFixture, link_for
from testkit.analysis import ToneAnalysis
from testkit.browser import WEB_DIR, chromium_path, web_build_present
from testkit.midi import MIDIFile, midi_bytes
from testkit.paths import CHECK, IMPORT, RENDER, SOURCE_ROOT
from testkit.recordings import read_wave
from testkit.scripts import crlf, heard_hz

SCREENSHOTS = os.path.join(os.path.dirname(WEB_DIR), "screenshots")


def missing():
    if not chromium_path():
        return "chromium is not installed"
    if not web_build_present():
        return "no web build in " + WEB_DIR
    if not os.path.exists(RENDER):
        return "no tonescript-render at " + RENDER
    if not os.path.exists(IMPORT):
        return "no tonescript-import at " + IMPORT
    if not os.path.exists(CHECK):
        return "no tonescript-check at " + CHECK
    return None


def setUpModule():
    reason = missing()
    if reason and os.environ.get("TONESCRIPT_WEB_REQUIRED"):
        raise RuntimeError(reason)
    if reason:
        raise unittest.SkipTest(reason)


def native_render(script, *options):
    """tonescript-render's samples for `script` with `options`."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "script.ra")
        out = os.path.join(scratch, "out.wav")
        with open(path, "wb") as f:
            f.write(script)
        subprocess.run([RENDER, *options, path, out], check=True,
                       stderr=subprocess.DEVNULL, timeout=120)
        with open(out, "rb") as f:
            data = f.read()
        return read_wave(out), data


def native_import(melody):
    """tonescript-import's script for `melody`, or None when it refuses."""
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "melody")
        out = os.path.join(scratch, "out.ra")
        with open(source, "wb") as f:
            f.write(melody)
        done = subprocess.run([IMPORT, source, out], capture_output=True,
                              timeout=60)
        if done.returncode != 0:
            return None
        with open(out, "rb") as f:
            return f.read()


def native_picture(script, name):
    """The elements of tonescript-check --svg's picture of `script`, saved
    as `name`: each one's tag, and the words of a tooltip or a text."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, name)
        with open(path, "wb") as f:
            f.write(script)
        svg = subprocess.run([CHECK, "--svg", "-", name], cwd=scratch,
                             capture_output=True, timeout=60).stdout
    return [element_words(e.tag.split("}")[-1], e.text)
            for e in ElementTree.fromstring(svg).iter()][1:]


def element_words(tag, text):
    return tag + ":" + (text or "" if tag in ("title", "text") else "")


PICTURE_ELEMENTS = """Array.from(document.querySelectorAll('#picture svg'), svg =>
  Array.from(svg.querySelectorAll('*'), e => [e.tagName,
    e.firstChild && e.firstChild.nodeType === 3 ? e.firstChild.data : '']))"""


def pcm16(sample):
    """The WAV file's conversion of a float sample, as libsndfile makes it:
    scaled to 32 bits, rounded, clipped, and its high 16 bits kept."""
    scaled = max(-2 ** 31, min(2 ** 31 - 1, round(sample * 2.0 ** 31)))
    return scaled >> 16


def png_is_not_blank(path):
    """True when the PNG's pixel rows hold many different values."""
    with open(path, "rb") as f:
        data = f.read()
    position, idat = 8, b""
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        if kind == b"IDAT":
            idat += data[position + 8:position + 8 + length]
        position += 12 + length
    return len(set(zlib.decompress(idat))) > 64


# Every rule axe-core breaks on the page, of any impact, with where.
AXE_FAULTS = ("axe.run(document, {resultTypes: ['violations']}).then(r =>"
              " r.violations.map(v => v.id + ' (' + v.impact + '): ' +"
              " v.nodes.map(n => n.target.join(' ')).join(', ')))")


def axe_source(test):
    """axe-core's script, from tests/web's npm packages."""
    axe = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "node_modules", "axe-core", "axe.min.js")
    if not os.path.exists(axe) and \
            not os.environ.get("TONESCRIPT_WEB_REQUIRED"):
        test.skipTest("no axe-core: npm ci in tests/web installs it")
    with open(axe) as f:
        return f.read()


class StudioPage(StudioFixture):
    def test_link_opens_its_script_and_explains_each_line(self):
        script = crlf("TONE 440 50", "TONE 65976 25", "WAIT 10", "tone 880 5")
        self.open(script)
        self.assertEqual(self.browser.evaluate("studio.bytes()"), list(script))
        self.assertEqual(
            self.browser.evaluate("document.getElementById('script').value"),
            script.decode().replace("\r\n", "\n"))
        rows = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#explanation .row'),"
            " r => r.textContent)")
        self.assertEqual(len(rows), 4)
        self.assertIn("heard at 440.13 Hz", rows[0])
        self.assertIn("waits 500 ms", rows[0])
        self.assertIn("heard at 440.13 Hz", rows[1])
        self.assertIn("frequency-wrapped", rows[1])
        self.assertIn("wait: 100 ms", rows[2])
        self.assertIn("lowercase-keyword", rows[3])
        self.assertIn("CR LF", self.browser.evaluate(
            "document.getElementById('line-ends').textContent"))

    def test_lf_alone_is_shown_and_converted_with_one_click(self):
        self.open(b"TONE 440 50\nWAIT 10\n")
        self.assertIn("LF alone", self.browser.evaluate(
            "document.getElementById('line-ends').textContent"))
        rows = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#explanation .row'),"
            " r => r.textContent)")
        self.assertEqual(len(rows), 1)
        self.assertIn("lf-without-cr", rows[0])
        # The one long line holds 440 Hz without end, and the picture says so.
        bars = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#picture rect.tone'),"
            " r => r.textContent)")
        self.assertEqual(len(bars), 1)
        self.assertIn("440.13 Hz (A4 +0 cents) without end", bars[0])
        self.browser.evaluate("document.getElementById('convert').click()")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         b"TONE 440 50\r\nWAIT 10\r\n")

    def test_a_tone_without_its_wait_is_warned_of(self):
        self.open(crlf("TONE 880", "WAIT 50", "TONE 440 0", "WAIT 50"))
        rows = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#explanation .row'),"
            " r => r.textContent)")
        self.assertEqual(len(rows), 4)
        self.assertIn("tone-without-wait", rows[0])
        self.assertNotIn("tone-without-wait", "".join(rows[1:]))

    def test_render_gives_the_samples_of_tonescript_render(self):
        long_line = b"TONE 523 20" + b" " * 250 + b"TONE 99 99\r\nWAIT 5\r\n"
        cases = [
            ("wraps", crlf("TONE 65976 25", "WAIT 6554", "TONE 1193181 3"), ()),
            ("ctrl-z", crlf("TONE 440 10") + b"\x1aTONE 880 10\r\n", ()),
            ("long line", long_line, ()),
            ("cr alone", b"TONE 440 10\rTONE 660 7\rWAIT 3\r", ()),
            ("lf alone", b"TONE 440 10\nTONE 660 7\n", ()),
            ("rewind", crlf("TONE 300 7", "TONE 3000 3"), ("--passes", "3")),
            ("seconds", crlf("TONE 1000 1", "TONE 2000 1"),
             ("--seconds", "0.5")),
            ("44.1 kHz", crlf("TONE 440 13", "WAIT 1", "TONE 19 2"),
             ("--rate", "44100")),
            ("silence", crlf("WAIT 20"), ()),
        ]
        self.open()
        for label, script, options in cases:
            with self.subTest(label):
                wave, wav_bytes = native_render(script, *options)
                self.set_script(script)
                request = {"rate": wave.rate}
                if "--passes" in options:
                    request["passes"] = int(options[options.index("--passes")
                                                    + 1])
                if "--seconds" in options:
                    request["seconds"] = float(
                        options[options.index("--seconds") + 1])
                page = self.browser.evaluate(
                    "studio.render(%s).then(r => ({error: r.error, samples:"
                    " Array.from(r.samples), wav: Array.from(studio.wavFile("
                    "r.samples, r.rate))}))" % json.dumps(request))
                self.assertEqual(page["error"], "")
                # Bit for bit: the samples, and the whole file.
                self.assertEqual(page["samples"], list(wave.samples))
                self.assertEqual(bytes(page["wav"]), wav_bytes)

    def test_play_and_escape_stop_after_the_current_line(self):
        lines = [(440, 10), (880, 10), (660, 20)]
        script = crlf(*("TONE %d %d" % line for line in lines))
        self.open(script)
        self.browser.evaluate("studio.recordPlays = true")
        self.browser.evaluate(
            "document.getElementById('play').click(); new Promise(r =>"
            " setTimeout(r, 100))")
        time.sleep(1.5)
        stopped = "new Promise(r => document.addEventListener("\
            "'studio-stopped', () => r(true), {once: true}))"
        self.browser.evaluate("window.stoppedPromise = %s; true" % stopped)
        self.browser.press_key("Escape", "Escape", 27)
        self.assertTrue(self.browser.evaluate("window.stoppedPromise"))
        played = self.browser.evaluate("studio.lastPlay()")
        rate, stop = played["rate"], played["stopSample"]
        samples = played["samples"]

        # The tone stops at the end of the line that was sounding.
        pass_ms = sum(10 * n for _, n in lines)
        ends, total = [], 0
        while total <= stop * 1000 // rate + pass_ms:
            for _, n in lines:
                total += 10 * n
                ends.append((total * rate + 500) // 1000)
        self.assertIn(stop, ends)
        self.assertGreaterEqual(stop, played["pressedAt"])
        self.assertLess(stop - played["pressedAt"], 200 * rate // 1000 + 1)
        self.assertEqual(played["underruns"], 0)

        # Up to there, the sound is tonescript-render's, sample for sample,
        # but for the stop's band-limited edge, which begins half the
        # synth's kernel (32 samples) before the stop.
        wave, _ = native_render(script, "--rate", str(rate), "--seconds",
                                str(stop / rate))
        self.assertEqual(len(wave.samples), stop)
        before_edge = stop - 32
        heard = [pcm16(s) for s in samples[:before_edge]]
        self.assertEqual(heard, list(wave.samples[:before_edge]))

        # Its pitches and lengths are the script's, and then it is silent.
        analysis = ToneAnalysis(samples[:stop], rate=rate)
        first = analysis.segments[:len(lines)]
        for (frequency, n), segment in zip(lines, first):
            self.assertAlmostEqual(segment.hz, heard_hz(frequency), delta=1)
            self.assertAlmostEqual((segment.end - segment.start) / rate * 1000,
                                   10 * n, delta=2)
        self.assertGreater(stop, pass_ms * rate // 1000)
        settle = 64
        self.assertGreater(len(samples), stop + settle)
        self.assertEqual(max(abs(s) for s in samples[stop + settle:]), 0)

    def test_an_edit_is_played_from_the_next_rewind(self):
        self.open(crlf("TONE 440 150"))
        self.browser.evaluate(
            "studio.play({record: true}).then(() => new Promise(r =>"
            " setTimeout(r, 100))).then(() => studio.setScript(%s, 'e.ra'))"
            % json.dumps(list(crlf("TONE 880 150"))))
        time.sleep(2)
        self.browser.evaluate(
            "new Promise(r => { document.addEventListener('studio-stopped',"
            " () => r(true), {once: true}); studio.stop(); })")
        played = self.browser.evaluate("studio.lastPlay()")
        rate = played["rate"]
        self.assertEqual(played["stopSample"], 3 * rate)
        segments = ToneAnalysis(played["samples"][:3 * rate], rate=rate).segments
        self.assertEqual(len(segments), 2)
        self.assertAlmostEqual(segments[0].hz, heard_hz(440), delta=1)
        self.assertAlmostEqual(segments[1].hz, heard_hz(880), delta=1)
        self.assertAlmostEqual(segments[1].start / rate, 1.5, delta=0.002)

    def test_a_pass_that_takes_no_time_keeps_the_page_and_stops(self):
        self.open(crlf("TONE 440 0"))
        self.browser.evaluate("studio.play({record: true})")
        time.sleep(0.5)
        self.assertEqual(self.browser.evaluate("1 + 1"), 2)
        self.browser.evaluate(
            "new Promise(r => { document.addEventListener('studio-stopped',"
            " () => r(true), {once: true}); studio.stop(); })")
        played = self.browser.evaluate("studio.lastPlay()")
        stop, samples = played["stopSample"], played["samples"]
        self.assertGreaterEqual(stop, played["pressedAt"])
        # The tone sounded until the stop, and is silent after it.
        self.assertGreater(max(samples[:stop]), 0.2)
        self.assertEqual(max(abs(s) for s in samples[stop + 64:]), 0)

    # --- play and stop ----------------------------------------------------

    def test_a_double_play_leaves_one_tone_that_stop_silences(self):
        self.open(crlf("TONE 440 1000"))
        self.browser.evaluate("""(() => {
          const Real = AudioContext; window.contexts = [];
          window.AudioContext = class extends Real {
            constructor(o) { super(o); contexts.push(this); } };
          studio.recordPlays = true; return true; })()""")
        play = "document.getElementById('play').click()"
        self.browser.evaluate("%s; %s; true" % (play, play))
        self.ctrl_key("Enter", "Enter", 13)
        self.ctrl_key("Enter", "Enter", 13)
        time.sleep(0.8)
        self.wait_stopped("document.getElementById('stop').click()")
        time.sleep(0.5)
        contexts = self.browser.evaluate(
            "contexts.map(c => c.state)")
        self.assertEqual(contexts, ["closed"])
        played = self.browser.evaluate("studio.lastPlay()")
        samples, stop = played["samples"], played["stopSample"]
        self.assertGreater(max(samples[:stop]), 0.2)
        self.assertEqual(max(abs(s) for s in samples[stop + 64:]), 0)
        self.assertFalse(self.browser.evaluate("studio.playing()"))

    def test_stop_silences_at_once_inside_a_ten_second_line(self):
        self.open(crlf("TONE 440 1000"))
        self.browser.evaluate("studio.play({record: true})")
        time.sleep(1)
        self.wait_stopped("document.getElementById('stop').click()")
        played = self.browser.evaluate("studio.lastPlay()")
        rate, samples = played["rate"], played["samples"]
        # In the sound's own time: from the context's frame at the click to
        # the first sample of the silence, as the worklet wrote them.
        heard = [i for i, s in enumerate(samples) if abs(s) > 0.01]
        silence_from = heard[-1] + 1
        delay = played["firstFrame"] + silence_from - played["clickFrame"]
        self.assertLess(silence_from, 5 * rate, "not the line's end")
        self.assertLessEqual(delay, 0.25 * rate)
        self.assertEqual(max(abs(s) for s in samples[silence_from + 64:]), 0)

    def test_the_line_playing_is_marked_in_editor_explanation_and_picture(self):
        self.open(crlf("TONE 440 40", "TONE 660 40", "TONE 880 40"))
        self.browser.evaluate("studio.play()")
        seen = []
        for _ in range(40):
            marks = self.browser.evaluate("""(() => ({
              gutter: Array.from(document.querySelectorAll(
                '#gutter [aria-current]'), e => e.textContent),
              row: Array.from(document.querySelectorAll(
                '#explanation [aria-current]'), e => e.dataset.line),
              playhead: !document.querySelector('.playhead').hidden}))()""")
            if marks["row"]:
                self.assertEqual(marks["gutter"], marks["row"])
                self.assertTrue(marks["playhead"])
                if not seen or seen[-1] != marks["row"][0]:
                    seen.append(marks["row"][0])
            time.sleep(0.05)
        self.wait_stopped("studio.stopNow()")
        self.assertGreaterEqual(len(seen), 3, seen)
        order = ["1", "2", "3"]
        for earlier, later in zip(seen, seen[1:]):
            self.assertEqual(order[(order.index(earlier) + 1) % 3], later)
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('[aria-current]').length"), 0)

    def test_play_keeps_the_focus_on_a_control_that_acts(self):
        self.open(crlf("TONE 440 100"))
        self.browser.evaluate("document.getElementById('play').focus()")
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key="Enter",
                              code="Enter", windowsVirtualKeyCode=13, text="\r")
        time.sleep(0.5)
        self.assertEqual(self.browser.evaluate("document.activeElement.id"),
                         "stop")
        self.wait_stopped("document.getElementById('stop').click()")
        self.assertEqual(self.browser.evaluate("document.activeElement.id"),
                         "play")

    # --- render -----------------------------------------------------------

    def test_a_render_too_long_is_refused_and_the_next_one_works(self):
        self.open()
        self.set_script(crlf("TONE 440 1", *["WAIT 65534"] * 100))
        refused = self.browser.evaluate(
            "studio.render({rate: 48000, passes: 1})")
        self.assertEqual(refused["error"], "test.ra: 1 pass at 48000 Hz would"
                         " be longer than the studio's WAV holds: at most"
                         " 67108864 samples, 1398 s at 48000 Hz; a length in"
                         " seconds renders a part of it")
        self.browser.evaluate("document.getElementById('download').click()")
        time.sleep(1)
        self.assertIn("Render failed", self.browser.evaluate(
            "document.getElementById('notice').textContent"))
        self.set_script(crlf("TONE 440 10"))
        done = self.browser.evaluate(
            "studio.render({rate: 48000, passes: 1}).then(r =>"
            " ({error: r.error, count: r.samples.length}))")
        self.assertEqual(done, {"error": "", "count": 4800})

    def test_a_render_that_takes_no_time_says_so_as_tonescript_render(self):
        one_pitch, two_pitches = crlf("TONE 440 0"), crlf("TONE 440 0",
                                                          "TONE 880 0")
        self.open()
        for script, options, request, field in (
                (one_pitch, (), {}, "note"),
                (one_pitch, ("--passes", "3"), {"passes": 3}, "note"),
                (two_pitches, ("--seconds", "1"), {"seconds": 1}, "error")):
            with self.subTest(script=script, options=options), \
                    tempfile.TemporaryDirectory() as scratch:
                self.set_script(script)
                with open(os.path.join(scratch, "test.ra"), "wb") as f:
                    f.write(script)
                said = subprocess.run(
                    [RENDER, *options, "test.ra", "out.wav"], cwd=scratch,
                    capture_output=True, text=True, timeout=60).stderr
                result = self.browser.evaluate(
                    "studio.render(%s)" % json.dumps(request))
                self.assertEqual("tonescript-render: " + result[field] + "\n",
                                 said)
        # One pitch for ever renders as long as asked, as it plays.
        self.set_script(one_pitch)
        self.assertEqual(self.browser.evaluate(
            "studio.render({rate: 48000, seconds: 1}).then(r =>"
            " r.samples.length)"), 48000)
        # Download WAV shows the words: the length chosen is once through.
        self.browser.evaluate("document.getElementById('download').click()")
        time.sleep(0.5)
        self.assertEqual(self.notice(), "test.ra: the script takes no time;"
                         " the file holds no samples")

    # --- links and what is kept -------------------------------------------

    def test_a_link_carries_the_name_and_standard_base64_too(self):
        script = b"TONE 440 50\r\n\xfb\xff\xfe\r\n"
        self.open(hash=link_for(script, "mine.ra"))
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")), script)
        self.assertEqual(self.browser.evaluate(
            "document.getElementById('file-name').textContent"), "mine.ra")
        standard = base64.b64encode(script).decode()
        self.assertTrue("+" in standard or "/" in standard)
        self.open(hash="#script=" + standard)
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")), script)

    def test_a_broken_or_cut_link_is_reported_and_the_script_kept(self):
        good = link_for(crlf("TONE 440 50", "TONE 880 50", "WAIT 100"))
        self.open()
        first = self.browser.evaluate("studio.bytes()")
        for label, hash, said in (
                ("one letter", "#script=a", "is cut: its script ends inside"),
                ("not base64", "#script=%%%%", "is changed: its script holds"),
                ("cut", good[:-6], "is cut: it holds 31 of the 36 bytes"),
                ("cut before its script", good[:good.index("&script")],
                 "is cut: it ends before its script"),
                ("changed", good.replace("crc=", "crc=0"), "is changed")):
            with self.subTest(label):
                self.open(hash=hash)
                self.assertIn(said, self.notice())
                self.assertEqual(self.browser.evaluate(
                    "document.getElementById('notice').getAttribute('role')"),
                    "alert")
                self.assertEqual(self.browser.evaluate("studio.bytes()"),
                                 first)

    def test_an_edit_survives_a_reload_and_leaving_asks_first(self):
        for start in ("", link_for(crlf("TONE 440 50"))):
            with self.subTest(start or "no link"):
                self.open(hash=start)
                self.type_text("TONE 880 5\n")
                time.sleep(0.8)
                edited = self.browser.evaluate("studio.bytes()")
                self.browser.dialogs.clear()
                self.reload()
                self.assertEqual(self.browser.dialogs, ["beforeunload"])
                self.assertEqual(self.browser.evaluate("studio.bytes()"), edited)
                self.assertIn(b"TONE 880 5\r\n", bytes(edited))

    def test_an_edit_keeps_every_byte_it_does_not_touch(self):
        # Line ends of each kind, a UTF-8 mark and a character of two
        # UTF-16 units stay as they are around what is typed.
        script = ("\ufeffTONE 440 5\r\nWAIT 1\nTONE 880 5\rWAIT 2 \U0001f3b5"
                  "\r\nTONE 660 5").encode()
        self.open()
        self.set_script(script)
        self.browser.evaluate("""(() => {
          const t = document.getElementById('script');
          t.focus(); t.setSelectionRange(%d, %d); })()""" % (
            len("TONE 440 5\nWAIT 1"), len("TONE 440 5\nWAIT 1")))
        self.browser.call("Input.insertText", text="0\n")
        self.type_text("\nX")
        # One note for another of the same first unit.
        self.browser.evaluate("""(() => {
          const t = document.getElementById('script');
          const at = t.value.indexOf('\\u{1f3b5}');
          t.focus(); t.setSelectionRange(at, at + 2); })()""")
        self.browser.call("Input.insertText", text="\U0001f3b6")
        at = script.index(b"\nTONE 880")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         (script[:at] + b"0\r\n" + script[at:] + b"\r\nX")
                         .replace("\U0001f3b5".encode(), "\U0001f3b6".encode()))


        self.open()
        self.set_script(b"")
        self.type_text("TONE 440 5 é€\n")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         "TONE 440 5 é€\r\n".encode())
        # A file that is not UTF-8 keeps each of its bytes.
        self.set_script(b"TONE 440 5 \xe9\r\n")
        self.type_text("WAIT 1\n")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         b"TONE 440 5 \xe9\r\nWAIT 1\r\n")

    def test_examples_open_and_undo_goes_back_across_convert_and_open(self):
        self.open(b"TONE 440 50\nWAIT 10\n")
        self.browser.evaluate("document.getElementById('convert').click()")
        self.open_example("siren.ra")
        with open(os.path.join(SOURCE_ROOT, "examples", "siren.ra"), "rb") as f:
            self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                             f.read())
        self.browser.evaluate("document.getElementById('undo').click()")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         b"TONE 440 50\r\nWAIT 10\r\n")
        # Ctrl+Z in the editor, which has nothing of its own to undo.
        self.browser.evaluate("document.getElementById('script').focus()")
        self.ctrl_key("z", "KeyZ", 90)
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         b"TONE 440 50\nWAIT 10\n")

    # --- what is wrong, said ----------------------------------------------

    def test_a_page_opened_as_a_file_says_to_serve_it(self):
        self.browser.navigate("file://" + os.path.join(WEB_DIR, "index.html"))
        self.browser.evaluate("studio.ready")
        self.assertIn("served over http", self.notice())
        self.assertIn("python3 -m http.server", self.notice())
        self.assertTrue(self.browser.evaluate(
            "document.getElementById('play').disabled"))

    def test_without_audioworklet_it_says_it_cannot_play_and_renders(self):
        added = self.browser.call(
            "Page.addScriptToEvaluateOnNewDocument",
            source="delete window.AudioWorkletNode;")
        try:
            self.open(crlf("TONE 440 10"))
            self.assertIn("can't play", self.notice())
            self.assertTrue(self.browser.evaluate(
                "document.getElementById('play').disabled"))
            result = self.browser.evaluate(
                "studio.render({rate: 48000}).then(r => r.samples.length)")
            self.assertEqual(result, 4800)
        finally:
            self.browser.call("Page.removeScriptToEvaluateOnNewDocument",
                              identifier=added["identifier"])

    # --- long scripts -----------------------------------------------------

    def test_a_long_scripts_picture_is_the_checkers_and_replaces_the_last(self):
        # Drawn a part per frame: no element lost or doubled where the parts
        # meet, and the picture it replaces taken away.
        script = b"".join(b"TONE %d 5\r\n" % (400 + i % 300)
                          for i in range(3000)) + b"TONE 880\r\nWAIT 7\r\n"
        short = crlf("TONE 440 50", "WAIT 10")
        self.open(script)
        for shown, name in ((script, "shared.ra"), (short, "test.ra")):
            if shown is short:
                self.browser.evaluate(
                    "(() => { const checked = studio.checked();"
                    " studio.setScript(%s, 'test.ra'); return checked; })()"
                    % json.dumps(list(short)))
            self.browser.evaluate("studio.pictured()")
            pictures = self.browser.evaluate(PICTURE_ELEMENTS)
            self.assertEqual(len(pictures), 1)
            self.assertEqual([element_words(tag.lower(), text)
                              for tag, text in pictures[0]],
                             native_picture(shown, name))

    def test_a_long_script_is_edited_through_a_window_byte_for_byte(self):
        # The text box holds the lines around those on screen: each edit
        # lands where it is typed, in the file's own bytes and line ends,
        # and every other byte is kept.  The file is not UTF-8 (its last
        # byte), though its first line would read as UTF-8.
        lines = [b"WAIT 1 \xc3\xa9"] + [b"TONE %d 5" % (400 + i % 300)
                                        for i in range(30000)]
        script = b"\r".join(lines) + b"\rWAIT 1 \xe9"
        self.open()
        self.browser.evaluate(
            "(() => { const checked = studio.checked();"
            " studio.setScript(%s, 'long.ra'); return checked; })()"
            % json.dumps(list(script)))
        shown = [line.decode("latin-1") for line in lines] + ["WAIT 1 \u00e9"]
        middle = len(script) // 2
        line = script[:middle].count(b"\r")
        # Far down, the window moves there; the caret is put in a line.
        window = self.browser.evaluate("""(() => {
          const viewer = document.getElementById('viewer');
          const box = document.getElementById('script');
          const row = parseFloat(getComputedStyle(box).lineHeight);
          viewer.scrollTop = %d * row;
          return new Promise(r => requestAnimationFrame(() => {
            const first = Math.round(parseFloat(box.style.top) / row);
            let at = 0;
            for (let l = first; l < %d; l++) at = box.value.indexOf('\\n', at) + 1;
            box.focus();
            box.setSelectionRange(at + 4, at + 4);
            r({first, text: box.value});
          })); })()""" % (line, line))
        self.assertGreater(window["first"], 10000)
        held = window["text"].split("\n")
        self.assertGreater(len(held), 100)
        self.assertEqual(held, shown[window["first"]:window["first"] + len(held)])
        self.key("X")
        # Back at the top, by Ctrl+Home, and an edit there.
        self.ctrl_key("Home", "Home", 36)
        self.key("Y")
        start = script.rfind(b"\r", 0, middle) + 1 + 4
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         b"Y" + script[:start] + b"X" + script[start:])

    # --- layout and accessibility -----------------------------------------

    def test_phone_layout_holds_a_long_script(self):
        self.browser.set_viewport(390, 844, True)
        try:
            self.open(b"".join(b"TONE %d 5\r\n" % (400 + i) for i in range(5000)))
            self.browser.evaluate("studio.pictured()")
            page = self.browser.evaluate("""(() => {
              const t = document.getElementById('script');
              t.scrollTop = 30000;
              return new Promise(r => requestAnimationFrame(() =>
                requestAnimationFrame(() => {
                const s = getComputedStyle(t), box = t.getBoundingClientRect();
                const row = parseFloat(s.lineHeight), pad = parseFloat(s.paddingTop);
                const number = Array.from(document.querySelectorAll(
                  '#gutter .gutter-rows div')).find(d =>
                  d.getBoundingClientRect().top >= box.top);
                const svg = document.querySelector('#picture svg');
                const scale = svg.getBoundingClientRect().width /
                  svg.viewBox.baseVal.width;
                r({width: document.documentElement.scrollWidth,
                   height: document.documentElement.scrollHeight,
                   misaligned: Math.abs(number.getBoundingClientRect().top -
                     (box.top + pad + (number.textContent - 1) * row -
                      t.scrollTop)),
                   smallestText: Math.min(...Array.from(svg.querySelectorAll(
                     'text'), e => +e.getAttribute('font-size'))) * scale});
              }))); })()""")
        finally:
            self.browser.call("Emulation.clearDeviceMetricsOverride")
        self.assertLessEqual(page["width"], 390)
        self.assertLess(page["height"], 4 * 844)
        self.assertLess(page["misaligned"], 1)
        self.assertGreaterEqual(page["smallestText"], 11)

    def test_axe_finds_no_fault_at_either_width_idle_or_playing(self):
        source = axe_source(self)
        for label, width, height, mobile in (("desktop", 1366, 768, False),
                                             ("phone", 390, 844, True)):
            self.browser.set_viewport(width, height, mobile)
            self.open(b"TONE 440 50\nTONE 65976 25\r\n")
            self.browser.evaluate(source + "; true")
            with self.subTest(label + ", idle"):
                self.assertEqual(self.browser.evaluate(AXE_FAULTS), [])
            with self.subTest(label + ", the menu and the gallery open"):
                self.browser.evaluate(
                    "document.getElementById('more').click();"
                    " document.getElementById('examples').click(); true")
                self.assertEqual(self.browser.evaluate(AXE_FAULTS), [])
                self.browser.evaluate(
                    "document.getElementById('gallery').close(); true")
            with self.subTest(label + ", playing"):
                self.set_script(crlf("TONE 440 50", "TONE 65976 25"))
                self.browser.evaluate(
                    "studio.play().then(() => new Promise(r =>"
                    " setTimeout(r, 500)))")
                self.assertFalse(self.browser.evaluate(
                    "document.getElementById('now-playing').hidden"))
                self.assertEqual(self.browser.evaluate(AXE_FAULTS), [])
                self.wait_stopped("studio.stopNow()")
        self.browser.call("Emulation.clearDeviceMetricsOverride")

    def test_offline_once_loaded(self):
        # Every file of the page is kept at the first visit, not only those
        # fetched again once the service worker runs.
        with open(os.path.join(WEB_DIR, "page-files.js")) as f:
            files = re.search(r"PageFiles = \[(.*?)\];", f.read(), re.S)
        kept = set(re.findall(r'"([^"]+)"', files.group(1)))
        page = os.path.join(SOURCE_ROOT, "tools", "studio", "page")
        self.assertEqual(sorted(set(os.listdir(page)) - kept),
                         ["service-worker.js"])
        examples = [name for name in os.listdir(
            os.path.join(SOURCE_ROOT, "examples")) if name.endswith(".ra")]
        self.assertEqual(sorted(name for name in kept
                                if name.startswith("examples/")),
                         sorted("examples/" + name for name in examples))
        self.open()
        self.assertTrue(self.browser.evaluate(
            "navigator.serviceWorker.ready.then(r => !!r.active)"))
        self.reload()
        self.browser.call("Network.enable")
        self.browser.call("Network.emulateNetworkConditions", offline=True,
                          latency=0, downloadThroughput=-1,
                          uploadThroughput=-1)
        try:
            self.reload()
            self.assertGreater(self.browser.evaluate(
                "document.querySelectorAll('#explanation .row').length"), 0)
        finally:
            self.browser.call("Network.emulateNetworkConditions", offline=False,
                              latency=0, downloadThroughput=-1,
                              uploadThroughput=-1)
            self.browser.call("Network.disable")

    def test_import_makes_the_script_tonescript_import_makes(self):
        self.open()
        ringtone = b"Wake:d=8,o=5,b=160:c,e,g,4c6,p,g,2c6"
        report = self.browser.evaluate("studio.importMelody(%s, 'wake.txt')" %
                                       json.dumps(list(ringtone)))
        self.assertEqual(report["error"], "")
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         native_import(ringtone))
        self.assertEqual(self.browser.evaluate(
            "document.getElementById('file-name').textContent"), "wake.ra")
        self.assertIn("Imported wake.txt: 6 notes", self.browser.evaluate(
            "document.getElementById('status').textContent"))
        # A bad token leaves the script; the status says where and why.
        before = self.browser.evaluate("studio.bytes()")
        self.browser.evaluate("studio.importMelody(%s, 'bad.txt')" %
                              json.dumps(list(b"x:d=4,o=5,b=120:8e6,8z6,a")))
        self.assertEqual(self.browser.evaluate("studio.bytes()"), before)
        self.assertIn('bad.txt: 1:21: "8z6": a note is a letter', self.browser
                      .evaluate("document.getElementById('status').textContent"))

    def test_a_midi_file_is_imported_as_tonescript_import_imports_it(self):
        self.open()
        midi = MIDIFile(2, adjust_origin=False)
        midi.addTempo(0, 0, 137)
        midi.addTempo(0, 4, 90)
        for beat, key in enumerate((60, 64, 67, 72, 76, 79, 84)):
            midi.addNote(0, 0, key, beat * 0.75, 0.5, 100)
            midi.addNote(1, 1, key - 24, beat * 0.75, 0.75, 100)
        melody = midi_bytes(midi)
        report = self.browser.evaluate("studio.importMelody(%s, 'a.mid')" %
                                       json.dumps(list(melody)))
        self.assertEqual(report["error"], "")
        # The bass is heard in the melody's gaps: 14 notes.
        self.assertEqual(report["notes"], 14)
        self.assertEqual(bytes(self.browser.evaluate("studio.bytes()")),
                         native_import(melody))
        # A file cut short: where and why, as tonescript-import says it.
        report = self.browser.evaluate("studio.importMelody(%s, 'cut.mid')" %
                                       json.dumps(list(melody[:40])))
        self.assertIn("byte 40 (track 1): the file ends inside the track",
                      report["error"])

    def test_screenshots_show_editor_explanation_and_picture(self):
        os.makedirs(SCREENSHOTS, exist_ok=True)
        with open(os.path.join(SOURCE_ROOT, "examples", "page.ra"), "rb") as f:
            script = f.read()
        for label, width, height, mobile in (("desktop", 1366, 768, False),
                                             ("phone", 390, 844, True)):
            with self.subTest(label):
                self.browser.set_viewport(width, height, mobile)
                self.open(script)
                visible = self.browser.evaluate("""(() => {
                  const shown = (e) => { const r = e.getBoundingClientRect();
                    return r.width > 20 && r.height > 10 && r.left < innerWidth;
                  };
                  return {
                    editor: shown(document.getElementById('script')),
                    explanation: shown(document.querySelector('#explanation .row')),
                    picture: shown(document.querySelector('#picture svg')),
                  }; })()""")
                self.assertEqual(visible, {"editor": True, "explanation": True,
                                           "picture": True})
                path = os.path.join(SCREENSHOTS, "studio-%s.png" % label)
                self.browser.screenshot(path, full_page=mobile)
                self.assertTrue(png_is_not_blank(path))
        self.browser.call("Emulation.clearDeviceMetricsOverride")


if __name__ == "__main__":
    unittest.main()
