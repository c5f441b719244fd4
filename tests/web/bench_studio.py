"""Benchmark of the studio's page in headless Chromium: the long tasks
(over 50 ms, as the browser reports them) while typing in a script of
10,000 lines, the picture's redraw after the pause in typing included, and
in one of 2 MB (edited through a window), while opening scripts of 0.5 to
4 MB, and while pasting 100,000 lines and typing after them; the time from
Stop to silence; axe-core's violations at both widths, idle and playing.
Printed, not asserted: the machine is shared.  Run by .ci/web after the
browser tests."""

import os
import sys
import tempfile
import time
import unittest

from studio_browser import StudioBrowser
from studio_page import StudioFixture
from test_studio import AXE_FAULTS, axe_source, link_for, missing
from testkit.scripts import crlf
from testkit.browser import PageServer

# Each task once, by its start: the browser may report one to the observer
# more than once.
WATCH = ("(() => { window.longTasks = []; const seen = new Set();"
         " new PerformanceObserver(l => { for (const e of l.getEntries()) {"
         " if (seen.has(e.startTime)) continue; seen.add(e.startTime);"
         " longTasks.push(Math.round(e.duration)); } })"
         ".observe({type: 'longtask'}); return true; })()")


def script_of(lines):
    return b"".join(b"TONE %d 5\r\n" % (400 + i % 500) for i in range(lines))


def report(label, tasks):
    print("%-36s %3d long tasks, longest %5d ms: %s" % (
        label, len(tasks), max(tasks, default=0), tasks), file=sys.stderr)


class StudioLongTasks(StudioFixture):
    @classmethod
    def setUpClass(cls):
        reason = missing()
        if reason:
            raise unittest.SkipTest(reason)
        cls.server = PageServer().__enter__()
        cls.browser = StudioBrowser().__enter__()
        cls.browser.set_viewport(1366, 860)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)

    def load(self, hash=""):
        """The page afresh: a link to the page open already would only
        change its script."""
        self.browser.navigate("about:blank")
        self.browser.navigate(self.server.url() + hash)
        self.browser.evaluate("studio.ready")

    def settle(self, seconds):
        time.sleep(seconds)
        return self.browser.evaluate("longTasks.splice(0)")

    def test_typing_in_ten_thousand_lines(self):
        self.load(link_for(script_of(10000)))
        self.browser.evaluate("studio.pictured()")
        typing = self.type_at_the_end()
        report("typing 12 keys in 10,000 lines", typing)
        # The picture is drawn a second after the last key.
        time.sleep(1.5)
        started = time.time()
        self.browser.evaluate("studio.pictured()")
        drawn = time.time() - started + 1.5
        pause = self.settle(0.5)
        report("then the pause (picture drawn by %.1f s)" % drawn, pause)
        report("typing, the redraw included", typing + pause)

    def type_at_the_end(self):
        """The long tasks of 12 keys typed at the script's end (Ctrl+End
        takes the caret there, in a long script's window too)."""
        self.browser.evaluate("document.getElementById('script').focus()")
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key="End",
                              code="End", windowsVirtualKeyCode=35, modifiers=2)
        time.sleep(1)
        self.browser.evaluate(WATCH)
        for key in "TONE 880 20\r":
            code = "Enter" if key == "\r" else "Key" + key
            for kind in ("keyDown", "keyUp"):
                self.browser.call("Input.dispatchKeyEvent", type=kind, key=key,
                                  text=key if kind == "keyDown" else "",
                                  code=code, windowsVirtualKeyCode=ord(key))
            time.sleep(0.08)
        return self.settle(0.5)

    def test_typing_in_two_megabytes(self):
        self.load()
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "long.ra")
            with open(path, "wb") as f:
                f.write(script_of(2 * 1024 * 1024 // 11))
            self.open_file(path, checked=True)
        report("typing 12 keys in 2 MB", self.type_at_the_end() +
               self.settle(1))

    def test_pasting_a_hundred_thousand_lines(self):
        # 1.1 MB by Ctrl+V, then keys typed at its end.
        self.load()
        self.browser.evaluate(WATCH)
        self.browser.evaluate("window.checkedAgain = studio.checked(); true")
        started = time.time()
        self.paste("'TONE 400 5\\n'.repeat(100000)")
        self.browser.evaluate("checkedAgain")
        shown = time.time() - started
        report("pasting 100,000 lines (explained in %.1f s)" % shown,
               self.settle(1))
        report("typing 12 keys after the paste", self.type_at_the_end() +
               self.settle(1))

    def test_stop_to_silence(self):
        # From the context's frame at the click to the first silent sample,
        # in the sound's own time, three times.
        delays = []
        for _ in range(3):
            self.load(link_for(crlf("TONE 440 1000")))
            self.browser.evaluate("studio.play({record: true})")
            time.sleep(1)
            self.wait_stopped("document.getElementById('stop').click()")
            played = self.browser.evaluate("""(() => {
              const p = studio.lastPlay();
              let last = -1;
              p.samples.forEach((s, i) => {
                if (Math.abs(s) > 0.01) last = i; });
              return {rate: p.rate,
                      delay: p.firstFrame + last + 1 - p.clickFrame}; })()""")
            delays.append(round(played["delay"] * 1000 / played["rate"], 1))
        print("%-36s %s ms" % ("Stop to silence", delays), file=sys.stderr)

    def test_axe_at_both_widths_idle_and_playing(self):
        source = axe_source(self)
        for label, width, height, mobile in (("1366x768", 1366, 768, False),
                                             ("390x844", 390, 844, True)):
            self.browser.set_viewport(width, height, mobile)
            self.load(link_for(crlf("TONE 440 50", "TONE 65976 25")))
            self.browser.evaluate(source + "; true")
            idle = self.browser.evaluate(AXE_FAULTS)
            self.browser.evaluate("studio.play().then(() => new Promise(r =>"
                                  " setTimeout(r, 500)))")
            playing = self.browser.evaluate(AXE_FAULTS)
            self.wait_stopped("studio.stopNow()")
            print("%-36s idle %d, playing %d violations %s" % (
                "axe at " + label, len(idle), len(playing), idle + playing),
                file=sys.stderr)
        self.browser.set_viewport(1366, 860)

    def test_opening_half_a_megabyte_to_four(self):
        for megabytes in (0.5, 1, 2, 4):
            self.load()
            with tempfile.TemporaryDirectory() as scratch:
                path = os.path.join(scratch, "long.ra")
                with open(path, "wb") as f:
                    f.write(script_of(int(megabytes * 1024 * 1024) // 11))
                self.browser.evaluate(WATCH)
                started = time.time()
                self.open_file(path, checked=True)
                shown = time.time() - started
                self.browser.evaluate("studio.pictured()")
            report("opening %g MB (explained in %.1f s)" % (megabytes, shown),
                   self.settle(1))


if __name__ == "__main__":
    unittest.main()
