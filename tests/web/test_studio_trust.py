"""The studio in a real browser, where a user's work is at stake: no edit
lost to a link, an example, a file or an import (Undo brings it back, in
this tab or a new one); short share links that say what is wrong with a
cut or changed one.

Needs what test_studio.py needs; skipped without it in the same way."""

import json
import subprocess
import os
import tempfile
import time
import zlib

import test_studio
from studio_page import StudioFixture, link_for
from testkit.paths import RENDER, SOURCE_ROOT
from testkit.scripts import crlf

# The same skip as test_studio's.
setUpModule = test_studio.setUpModule


def siren(lines=1000):
    """A siren of `lines` lines: sweeps up and down, 12 KB for 1,000."""
    sweep = [600 + 25 * i for i in range(50)] + \
        [600 + 25 * i for i in range(50, 0, -1)]
    return crlf(*("TONE %d 2" % sweep[i % len(sweep)] for i in range(lines)))


class StudioKeepsEdits(StudioFixture):
    EDIT = "TONE 880 5\n"

    def edit(self):
        """Types an edit at the end and waits for it to be kept; the edited
        bytes."""
        self.type_text(self.EDIT)
        time.sleep(0.8)
        edited = self.script()
        self.assertIn(b"TONE 880 5\r\n", edited)
        return edited

    def undone(self):
        """The scripts Undo goes back through, clicked while it can."""
        seen = []
        for _ in range(5):
            if self.browser.evaluate(
                    "document.getElementById('undo').disabled"):
                break
            self.click("undo")
            seen.append(self.script())
        return seen

    def new_tab(self, hash):
        """The page left and opened again at `hash`, local storage kept, as
        a link opened after the tab was closed."""
        self.browser.navigate("about:blank")
        self.browser.navigate(self.server.url() + hash)
        self.browser.evaluate("studio.ready")

    def test_an_edit_survives_links_opened_after_its_tab_was_closed(self):
        self.open()
        edited = self.edit()
        first, second = crlf("TONE 440 50"), crlf("TONE 660 50")
        self.new_tab(link_for(first))
        self.assertEqual(self.script(), first)
        self.assertIn("Undo brings it back", self.notice())
        # And again: what is kept survives any number of links.
        self.new_tab(link_for(second))
        self.assertEqual(self.script(), second)
        self.assertIn(edited, self.undone())

    def test_a_link_opened_over_edits_is_undone_after_typing_in_it(self):
        self.open()
        edited = self.edit()
        linked = crlf("TONE 440 50")
        self.browser.evaluate(
            "location.hash = %s; new Promise(r => setTimeout(r, 300))"
            % json.dumps(link_for(linked)))
        self.assertEqual(self.script(), linked)
        self.assertEqual(self.browser.evaluate(
            "document.getElementById('undo').textContent"), "Undo Open link")
        # Typing in the linked script keeps Undo; Undo asks before it
        # drops that typing.
        self.type_text("WAIT 1\n")
        self.browser.dialogs.clear()
        self.assertEqual(self.undone()[0], edited)
        self.assertEqual(self.browser.dialogs, ["confirm"])

    def test_an_example_a_file_and_an_import_over_edits_are_undone(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "opened.ra")
            with open(path, "wb") as f:
                f.write(crlf("TONE 500 5"))
            for label, action in (
                    ("example", lambda: self.open_example("siren.ra")),
                    ("file", lambda: self.open_file(path)),
                    ("import", lambda: self.browser.evaluate(
                        "studio.importMelody(%s, 'a.txt')" % json.dumps(
                            list(b"a:d=4,o=5,b=120:c,e,g"))))):
                with self.subTest(label):
                    self.open()
                    edited = self.edit()
                    action()
                    self.assertNotEqual(
                        self.script(), edited)
                    # Typing in what replaced it keeps the way back.
                    self.type_text("WAIT 1\n")
                    self.assertEqual(self.undone()[0], edited)

class StudioPastes(StudioFixture):
    def crc(self):
        """The size and CRC-32 of the page's script."""
        script = self.script()
        return [len(script), "%08x" % zlib.crc32(script)]

    def held_lines(self):
        return self.browser.evaluate(
            "document.getElementById('script').value.split('\\n').length")

    def test_a_long_paste_goes_through_the_window_and_undo_takes_it_back(self):
        start = crlf("TONE 440 50")
        lines = "TONE 400 5\n" * 100000
        for label, before in (("in a short script", start),
                              ("in a long one", siren(30000))):
            with self.subTest(label):
                self.open(before)
                checked = "window.checkedAgain = studio.checked(); true"
                self.browser.evaluate(checked)
                self.paste(json.dumps(lines))
                self.browser.evaluate("checkedAgain")
                whole = before + lines.replace("\n", "\r\n").encode()
                self.assertEqual(self.crc(),
                                 [len(whole), "%08x" % zlib.crc32(whole)])
                # The text box holds a window onto it, not the 100,000 lines.
                self.assertLess(self.held_lines(), 1000)
                self.assertEqual(self.browser.evaluate(
                    "studio.report().displayLines.length"), whole.count(b"\n"))
                self.click("undo")
                self.assertEqual(self.crc(),
                                 [len(before), "%08x" % zlib.crc32(before)])

    def test_a_paste_beyond_what_the_page_holds_is_refused_in_words(self):
        start = crlf("TONE 440 50")
        self.open(start)
        self.paste("'TONE 400 5\\n'.repeat(900000)")
        time.sleep(1)
        self.assertIn("nothing was changed", self.notice())
        self.assertIn("8.0 MB at the most", self.notice())
        self.assertEqual(self.script(), start)
        # Open says the same of a file that long.
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "huge.ra")
            with open(path, "wb") as f:
                f.write(b"TONE 400 5\r\n" * 800000)
            self.open_file(path)
        self.assertIn("Opening huge.ra would make a script of 9.2 MB",
                      self.notice())
        self.assertEqual(self.script(), start)


class StudioWarningsInSight(StudioFixture):
    LONG_LINE = b"TONE 440 10 " + b"x" * 288

    def warned_numbers(self):
        """The gutter's marked numbers, once a scroll's redraw is done."""
        return self.browser.evaluate(
            "new Promise(r => setTimeout(() => requestAnimationFrame(() => r("
            "Array.from(document.querySelectorAll('#gutter .warned'),"
            " e => e.textContent))), 100))")

    def f8(self, shift=False):
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key="F8",
                              code="F8", windowsVirtualKeyCode=119,
                              modifiers=8 if shift else 0)
        return self.browser.evaluate(
            "document.getElementById('line-detail').textContent")

    def test_warnings_are_marked_on_their_lines_and_f8_goes_to_each(self):
        lines = ["TONE 440 10"] * 12
        lines[2], lines[6] = "tone 440 10", "TONE 65976 10"
        script = crlf(*lines[:8]) + self.LONG_LINE + b"\r\n" + crlf(*lines[9:])
        self.open(script)
        self.assertEqual(self.warned_numbers(), ["3", "7", "9"])
        self.assertEqual(self.browser.evaluate(
            "document.getElementById('next-warning').textContent"),
            "Next warning (3 lines)")
        self.browser.evaluate("document.getElementById('script').focus()")
        seen = [self.f8() for _ in range(4)]
        self.assertEqual([said.split(":")[0] for said in seen],
                         ["Line 3", "Line 7", "Line 9", "Line 3"])
        self.assertIn("Warning lowercase-keyword", seen[0])
        self.assertTrue(self.f8(shift=True).startswith("Line 9"))
        self.click("next-warning")
        self.assertTrue(self.browser.evaluate(
            "document.getElementById('line-detail').textContent")
            .startswith("Line 3"))
        # The long line's detail quotes a short part of it.
        # (The player reads 255 of its characters: 243 are ignored.)
        self.assertNotIn("x" * 30, seen[2])
        self.assertIn('"%s… (243 characters)"' % ("x" * 24), seen[2])

    def test_f8_finds_a_warning_far_down_a_long_script(self):
        script = siren(30000).replace(b"TONE 625 2\r\n", b"TONE 625\r\n", 1)
        late = siren(30000)[:-12] + b"tone 600 2\r\n"
        for label, shown, line in (("one warning", late, 30000),
                                    ("first of many", script, 2)):
            with self.subTest(label):
                self.open()
                self.browser.evaluate(
                    "(() => { const checked = studio.checked();"
                    " studio.setScript(%s, 'long.ra'); return checked; })()"
                    % json.dumps(list(shown)))
                self.browser.evaluate(
                    "document.getElementById('script').focus()")
                self.assertTrue(self.f8().startswith("Line %d:" % line))
                self.assertIn(str(line), self.warned_numbers())


class StudioLayout(StudioFixture):
    def tearDown(self):
        self.browser.call("Emulation.clearDeviceMetricsOverride")

    def test_the_line_playing_and_a_playhead_are_in_view_at_1366_by_768(self):
        self.browser.set_viewport(1366, 768)
        with open(os.path.join(SOURCE_ROOT, "examples", "page.ra"), "rb") as f:
            self.open(f.read())
        self.browser.evaluate("studio.pictured()")
        self.browser.evaluate("studio.play()")
        seen = None
        for _ in range(40):
            seen = self.browser.evaluate("""(() => {
              const inView = (e) => { const r = e.getBoundingClientRect();
                const top = document.elementFromPoint(r.left + r.width / 2,
                  r.top + r.height / 2);
                return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight &&
                  r.left >= 0 && r.right <= innerWidth && !!top &&
                  (e.contains(top) || top.contains(e) ||
                   e.parentNode.contains(top)); };
              const row = document.querySelector(
                '#explanation [aria-current]');
              const heads = Array.from(document.querySelectorAll('.playhead'))
                .filter(h => !h.hidden && h.offsetParent && inView(h));
              const words = document.getElementById('playing-line');
              return {row: !!row && inView(row), playhead: heads.length > 0,
                      words: words ? words.textContent : ''}; })()""")
            if seen["row"] and seen["playhead"] and seen["words"]:
                break
            time.sleep(0.05)
        self.wait_stopped("studio.stopNow()")
        self.assertEqual([seen["row"], seen["playhead"]], [True, True], seen)
        self.assertRegex(seen["words"], r"^Line \d+: ")

    def test_a_phone_has_a_compact_toolbar_and_the_editor_near_the_top(self):
        self.browser.set_viewport(390, 844, True)
        self.open(b"".join(b"TONE %d 5\r\n" % (400 + i) for i in range(300)))
        page = self.browser.evaluate("""(() => {
          const shown = Array.from(document.querySelectorAll(
            '#toolbar button, #toolbar select')).filter(e => e.offsetParent);
          return {tops: [...new Set(shown.map(e =>
                    Math.round(e.getBoundingClientRect().top)))],
                  names: shown.map(e => e.id),
                  editor: document.getElementById('drop-zone')
                    .getBoundingClientRect().top}; })()""")
        self.assertEqual(len(page["tops"]), 1, page)
        self.assertEqual(page["names"],
                         ["play", "stop", "open", "save", "more"])
        self.assertLessEqual(page["editor"], 0.3 * 844)
        # The rarer actions are in the menu; Escape closes it.
        self.click("more")
        menu = self.browser.evaluate("""Array.from(document.querySelectorAll(
          '#more-actions button, #more-actions select')).filter(e =>
          e.offsetParent).map(e => e.id)""")
        self.assertEqual(menu, ["examples", "import", "share", "undo",
                                "length", "rate", "download"])
        self.browser.press_key("Escape", "Escape", 27)
        self.assertEqual(self.browser.evaluate(
            "[document.activeElement.id, document.getElementById('more')"
            ".getAttribute('aria-expanded')]"), ["more", "false"])

    def test_on_a_phone_the_explanation_follows_the_editor(self):
        self.browser.set_viewport(390, 844, True)
        self.open(b"".join(b"TONE %d 5\r\n" % (400 + i) for i in range(300)))
        first = self.browser.evaluate("""(() => {
          const t = document.getElementById('script');
          t.scrollTop = 100 * parseFloat(getComputedStyle(t).lineHeight);
          return new Promise(r => setTimeout(() =>
           requestAnimationFrame(() => {
            const list = document.getElementById('explanation')
              .getBoundingClientRect();
            const row = Array.from(document.querySelectorAll(
              '#explanation .row')).find(e =>
                e.getBoundingClientRect().top >= list.top - 1);
            r(+row.dataset.line); }), 100)); })()""")
        self.assertIn(first, range(100, 104))


class StudioGallery(StudioFixture):
    def test_the_gallery_opens_each_example_of_the_folder(self):
        self.open()
        folder = sorted(name for name in os.listdir(
            os.path.join(SOURCE_ROOT, "examples")) if name.endswith(".ra"))
        self.click("examples")
        shown = self.browser.evaluate("""Array.from(document.querySelectorAll(
          '#gallery [data-example]'), b => [b.dataset.example,
          b.querySelector('.example-words').textContent,
          b.getBoundingClientRect().height > 0])""")
        self.assertGreaterEqual(len(shown), 10)
        self.assertEqual(sorted(name for name, _, _ in shown), folder)
        for name, words, visible in shown:
            self.assertTrue(visible, name)
            self.assertGreater(len(words), 10, name)
        self.browser.evaluate("document.getElementById('gallery').close()")
        for name in folder:
            path = os.path.join(SOURCE_ROOT, "examples", name)
            with self.subTest(name), open(path, "rb") as f:
                script = f.read()
                self.assertNotIn(b"\n", script.replace(b"\r\n", b""))
                self.open_example(name)
                self.assertEqual(self.script(),
                                 script)
                self.assertEqual(self.browser.evaluate(
                    "document.getElementById('file-name').textContent"), name)


class StudioSmallThings(StudioFixture):
    def test_a_file_unlike_a_tone_script_is_hinted_at_and_kept(self):
        cases = (("binary.bin", bytes(range(256)) * 8, "NUL bytes"),
                 ("notes.txt", b"shopping: milk, eggs\r\nbread\r\n",
                  "no line is a TONE or WAIT"))
        with tempfile.TemporaryDirectory() as scratch:
            for name, content, said in cases:
                with self.subTest(name):
                    self.open()
                    path = os.path.join(scratch, name)
                    with open(path, "wb") as f:
                        f.write(content)
                    self.open_file(path)
                    self.assertIn(name + " does not look like a tone script",
                                  self.notice())
                    self.assertIn(said, self.notice())
                    self.assertEqual(
                        self.script(), content)
            # A script says nothing.
            self.open()
            path = os.path.join(scratch, "fine.ra")
            with open(path, "wb") as f:
                f.write(crlf("TONE 440 5"))
            self.open_file(path)
            self.assertEqual(self.notice(), "")

    def test_controls_are_named_without_their_signs(self):
        self.open(crlf("TONE 65976 25"))
        tree = self.browser.call("Accessibility.getFullAXTree")["nodes"]
        names = {node.get("name", {}).get("value") for node in tree
                 if node.get("role", {}).get("value") == "button"}
        self.assertTrue({"Play", "Stop", "Open…", "Examples…"} <= names,
                        names)
        self.assertFalse([name for name in names if name and
                          any(sign in name for sign in "▶■⚠")], names)
        texts = " ".join(node.get("name", {}).get("value", "") for node in tree
                         if node.get("role", {}).get("value") in
                         ("StaticText", "listitem"))
        self.assertIn("frequency-wrapped", texts)
        self.assertNotIn("⚠", texts)

    def test_a_play_started_in_another_tab_stops_this_one(self):
        self.open(crlf("TONE 440 1000"))
        self.browser.evaluate("""(() => { window.heard = [];
          window.otherTab = new BroadcastChannel('tonescript-studio');
          otherTab.onmessage = (m) => heard.push(m.data.kind);
          return true; })()""")
        self.browser.evaluate("studio.play()")
        time.sleep(0.3)
        self.assertEqual(self.browser.evaluate("heard"), ["playing"])
        self.assertTrue(self.browser.evaluate("studio.playing()"))
        self.wait_stopped("otherTab.postMessage({kind: 'playing'})")
        self.assertFalse(self.browser.evaluate("studio.playing()"))
        self.assertIn("another tab", self.browser.evaluate(
            "document.getElementById('status').textContent"))


class StudioModules(StudioFixture):
    def test_the_page_is_modules_with_one_declared_state(self):
        self.open()
        page = self.browser.evaluate("""(async () => {
          const { state, update } = await import('./studio-state.js');
          const refused = (change) => { try { change(); return false; }
            catch (e) { return e instanceof TypeError; } };
          return {
            scripts: Array.from(document.scripts,
              s => [s.type, s.src.split('/').pop()]),
            globals: ['StudioParts', 'ScriptBytes', 'PackedTexts',
                      'EditorView', 'ScriptWindow', 'ShareLink', 'app']
              .filter(name => name in window),
            written: refused(() => { state.bytes = new Uint8Array(1); }),
            undeclared: refused(() => update({ windowd: true })),
            declared: (update({ typed: state.typed }), true),
            same: state.bytes.length === studio.bytes().length,
          }; })()""")
        self.assertEqual(page["scripts"], [["", "opened-as-file.js"],
                                           ["module", "studio.js"]])
        self.assertEqual(page["globals"], [])
        self.assertTrue(page["written"])
        self.assertTrue(page["undeclared"])
        self.assertTrue(page["declared"] and page["same"])


class StudioRenderWords(StudioFixture):
    def test_download_wav_says_what_tonescript_render_says_of_any_name(self):
        script = crlf("TONE 440 0")
        self.open()
        for name in ("plain.ra", "é.ra"):
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                with open(os.path.join(scratch, name), "wb") as f:
                    f.write(script)
                said = subprocess.run(
                    [RENDER, "--passes", "3", name, "out.wav"], cwd=scratch,
                    capture_output=True, text=True, timeout=60).stderr
                self.browser.evaluate("studio.setScript(%s, %s)" % (
                    json.dumps(list(script)), json.dumps(name)))
                note = self.browser.evaluate(
                    "studio.render({rate: 48000, passes: 3})"
                    ".then(r => r.note)")
                self.assertEqual("tonescript-render: " + note + "\n", said)


class StudioShareLinks(StudioFixture):
    def share(self, script, name="siren.ra"):
        """The link Share link makes for `script`: the page's whole address."""
        self.browser.evaluate("studio.setScript(%s, %s)" % (
            json.dumps(list(script)), json.dumps(name)))
        self.browser.evaluate(
            "document.getElementById('share').click(); new Promise(r =>"
            " setTimeout(r, 300))")
        return self.browser.evaluate("location.href")

    def test_a_siren_of_a_thousand_lines_has_a_short_link_that_opens_it(self):
        self.open()
        for label, script, name in (
                ("siren", siren(), "siren.ra"),
                ("bytes of every value", bytes(range(256)) * 4,
                 "odd name é.ra")):
            with self.subTest(label):
                link = self.share(script, name)
                if label == "siren":
                    self.assertEqual(len(script), 12690)
                    self.assertLessEqual(len(link), 2000)
                self.open(hash=link[link.index("#"):])
                self.assertEqual(self.script(),
                                 script)
                self.assertEqual(self.browser.evaluate(
                    "document.getElementById('file-name').textContent"), name)

    def test_a_cut_or_changed_link_says_what_is_wrong(self):
        self.open()
        link = self.share(siren(300))
        hash = link[link.index("#"):]
        packed = hash.index("&z=") + 3
        middle = (packed + len(hash)) // 2
        changed = hash[:middle] + ("A" if hash[middle] != "A" else "B") + \
            hash[middle + 1:]
        first = crlf("TONE 440 50")
        for label, broken, said in (
                ("cut", hash[:-12], "is cut: it holds"),
                ("cut before its script", hash[:packed - 3],
                 "is cut: it ends before its script"),
                ("changed", changed, "is changed"),
                ("changed character", hash[:middle] + "*" + hash[middle + 1:],
                 "is changed: its script holds characters")):
            with self.subTest(label):
                self.open(hash=link_for(first))
                self.browser.evaluate(
                    "location.hash = %s; new Promise(r => setTimeout(r, 300))"
                    % json.dumps(broken))
                self.assertIn(said, self.notice())
                self.assertIn("The script shown was kept", self.notice())
                self.assertEqual(self.script(),
                                 first)


if __name__ == "__main__":
    import unittest
    unittest.main()
