"""Benchmark of the studio's page in headless Chromium: the long tasks
(over 50 ms, as the browser reports them) while typing in a script of
10,000 lines and while opening one of 2 MB.  Printed, not asserted: the
machine is shared.  Run by .ci/web after the browser tests."""

import os
import sys
import tempfile
import time
import unittest

from studio_browser import StudioBrowser
from test_studio import link_for, missing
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


class StudioLongTasks(unittest.TestCase):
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

    def settle(self, seconds):
        time.sleep(seconds)
        return self.browser.evaluate("longTasks.splice(0)")

    def test_typing_in_ten_thousand_lines(self):
        self.browser.navigate(self.server.url() + link_for(script_of(10000)))
        self.browser.evaluate("studio.ready")
        self.browser.evaluate(
            "(() => { const t = document.getElementById('script'); t.focus();"
            " t.setSelectionRange(t.value.length, t.value.length); })()")
        self.settle(1)
        self.browser.evaluate(WATCH)
        for key in "TONE 880 20\r":
            code = "Enter" if key == "\r" else "Key" + key
            for kind in ("keyDown", "keyUp"):
                self.browser.call("Input.dispatchKeyEvent", type=kind, key=key,
                                  text=key if kind == "keyDown" else "",
                                  code=code, windowsVirtualKeyCode=ord(key))
            time.sleep(0.08)
        report("typing 12 keys in 10,000 lines", self.settle(0.5))
        report("then the pause (picture redrawn)", self.settle(2))

    def test_opening_two_megabytes(self):
        self.browser.navigate(self.server.url())
        self.browser.evaluate("studio.ready")
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "two-mb.ra")
            with open(path, "wb") as f:
                f.write(script_of(2 * 1024 * 1024 // 11))
            self.browser.evaluate(WATCH)
            document = self.browser.call("DOM.getDocument")
            picker = self.browser.call("DOM.querySelector",
                                       nodeId=document["root"]["nodeId"],
                                       selector="#file-picker")
            started = time.time()
            self.browser.call("DOM.setFileInputFiles", files=[path],
                              nodeId=picker["nodeId"])
            self.browser.evaluate("studio.checked()")
            shown = time.time() - started
        report("opening 2 MB (explained in %.1f s)" % shown, self.settle(2))


if __name__ == "__main__":
    unittest.main()
