"""What the studio's browser tests share: the share link of the earlier
form, a browser and a server for each module's tests, and the ways they
drive the page."""

import base64
import json
import time
import unittest
import zlib

from studio_browser import StudioBrowser
from testkit.browser import PageServer


def link_for(script, name="shared.ra"):
    """The studio's share link: the name, the size and CRC-32 of the bytes,
    and the bytes in base64url."""
    return "#name=%s&size=%d&crc=%08x&script=%s" % (
        name, len(script), zlib.crc32(script),
        base64.urlsafe_b64encode(script).decode().rstrip("="))


class StudioFixture(unittest.TestCase):
    """One browser and one server for a module's tests, and the ways
    they drive the page."""

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer().__enter__()
        cls.browser = StudioBrowser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.__exit__(None, None, None)

    def open(self, script=None, hash=None):
        """The page afresh, with nothing kept from an earlier test."""
        url = self.server.url()
        if script is not None:
            url += link_for(script)
        if hash is not None:
            url += hash
        self.browser.call("Storage.clearDataForOrigin",
                          origin=url.split("/index.html")[0],
                          storageTypes="local_storage")
        self.browser.navigate("about:blank")
        self.browser.navigate(url)
        self.browser.evaluate("studio.ready")

    def script(self):
        """The page's script, its bytes."""
        return bytes(self.browser.evaluate("studio.bytes()"))

    def click(self, element_id):
        self.browser.evaluate(
            "document.getElementById(%s).click()" % json.dumps(element_id))

    def set_script(self, script):
        self.browser.evaluate("studio.setScript(%s, 'test.ra')" %
                              json.dumps(list(script)))

    def wait_stopped(self, action):
        """Runs `action` (JavaScript) and waits for the play's end."""
        return self.browser.evaluate(
            "new Promise(r => { document.addEventListener('studio-stopped',"
            " () => r(true), {once: true}); %s; })" % action)

    def ctrl_key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key=key,
                              code=code, windowsVirtualKeyCode=key_code,
                              modifiers=2)

    def notice(self):
        return self.browser.evaluate(
            "document.getElementById('notice').textContent")

    def reload(self):
        """Reloads the page, answering its question, and waits for the
        new one to be ready."""
        before = self.browser.evaluate("performance.timeOrigin")
        self.browser.call("Page.reload")
        for _ in range(200):
            try:
                if self.browser.evaluate(
                        "performance.timeOrigin !== %r &&"
                        " document.readyState === 'complete' &&"
                        " typeof studio === 'object'" % before):
                    break
            except RuntimeError:
                pass  # the old page went while asked
            time.sleep(0.05)
        self.browser.evaluate("studio.ready")

    def type_text(self, text):
        self.browser.evaluate(
            "(() => { const t = document.getElementById('script'); t.focus();"
            " t.setSelectionRange(t.value.length, t.value.length); })()")
        self.browser.call("Input.insertText", text=text)

    def key(self, text):
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key=text,
                              code="Key" + text.upper(),
                              text=text if kind == "keyDown" else "",
                              windowsVirtualKeyCode=ord(text.upper()))

    def paste(self, text_expression):
        """Ctrl+V in the editor at the script's end (Ctrl+End), with the
        clipboard holding what the JavaScript `text_expression` gives."""
        self.browser.call("Emulation.setFocusEmulationEnabled", enabled=True)
        self.browser.call("Browser.grantPermissions", permissions=[
            "clipboardReadWrite", "clipboardSanitizedWrite"])
        self.browser.evaluate("navigator.clipboard.writeText(%s)" %
                              text_expression)
        self.browser.evaluate("document.getElementById('script').focus()")
        self.ctrl_key("End", "End", 35)
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key="v",
                              code="KeyV", windowsVirtualKeyCode=86,
                              modifiers=2,
                              commands=["paste"] if kind == "keyDown" else [])

    def open_file(self, path, checked=False):
        """`path` given to the file picker, as Open does; then a moment, or
        until the script is checked."""
        document = self.browser.call("DOM.getDocument")
        picker = self.browser.call("DOM.querySelector",
                                   nodeId=document["root"]["nodeId"],
                                   selector="#file-picker")
        self.browser.call("DOM.setFileInputFiles", files=[path],
                          nodeId=picker["nodeId"])
        if checked:
            self.browser.evaluate("studio.checked()")
        else:
            time.sleep(0.5)

    def open_example(self, name):
        """The example `name` opened from the gallery, as a click does."""
        self.browser.evaluate(
            "document.getElementById('examples').click();"
            " document.querySelector('#gallery [data-example=\"%s\"]')"
            ".click();"
            " new Promise(r => setTimeout(r, 500))" % name)
