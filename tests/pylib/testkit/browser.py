"""A headless Chromium driven over the DevTools protocol, for the tests of
the web studio, and a static file server for the page.

The protocol's WebSocket is spoken with the standard library alone: one
client, text frames, no extensions."""

import base64
import ctypes
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse

from testkit.paths import SOURCE_ROOT

WEB_DIR = os.environ.get("TONESCRIPT_WEB",
                         os.path.join(SOURCE_ROOT, "build-web", "web"))


def chromium_path():
    return shutil.which("chromium") or shutil.which("chromium-browser")


def web_build_present():
    return os.path.exists(os.path.join(WEB_DIR, "index.html"))


def _sandbox_usable():
    """Whether Chromium can make its sandbox for this user: never as root,
    and otherwise only with user namespaces it may make (a container or a
    locked-down kernel may refuse them) or its setuid helper.  Where it
    cannot, it runs as it does for root."""
    if os.geteuid() == 0:
        return False
    for helper in ("/usr/lib/chromium/chrome-sandbox",
                   "/usr/lib/chromium/chrome_sandbox"):
        try:
            status = os.stat(helper)
        except OSError:
            continue
        if status.st_uid == 0 and status.st_mode & 0o4000:
            return True
    if shutil.which("unshare") is None:
        return False
    return subprocess.run(["unshare", "--user", "true"],
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def _end_with_parent():
    """In the child: the kernel ends the browser when the test dies, even
    by SIGKILL, so that no browser outlives its test."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class PageServer:
    """Serves WEB_DIR on a free port of the loopback address."""

    def __init__(self, directory=WEB_DIR):
        handler = functools.partial(_QuietHandler, directory=directory)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever,
                                       daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()

    def url(self, path="index.html"):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_port, path)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class _WebSocket:
    def __init__(self, url, port):
        parts = urllib.parse.urlparse(url)
        # The browser listens on the IPv4 loopback address alone.
        self.sock = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        request = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                   "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n" %
                   (parts.path, "127.0.0.1", port, key))
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("no WebSocket handshake")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError(head.decode(errors="replace"))

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        length = len(payload)
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", length)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", length)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ConnectionError("DevTools connection closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise ConnectionError("DevTools connection closed")
            if opcode in (0x9, 0xA):
                continue
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class Browser:
    """A headless Chromium with a fresh profile and one page."""

    def __init__(self, width=1280, height=900):
        self.width, self.height = width, height

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="tonescript-chromium-")
        args = [chromium_path(), "--headless=new", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--no-default-browser-check",
                "--autoplay-policy=no-user-gesture-required",
                "--remote-debugging-port=0",
                "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (self.width, self.height),
                "about:blank"]
        if not _sandbox_usable():
            args.insert(2, "--no-sandbox")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL,
                                        preexec_fn=_end_with_parent)
        port = self._devtools_port()
        with socket.create_connection(("127.0.0.1", port)) as probe:
            probe.sendall(b"GET /json/list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            reply = b""
            while not reply.rstrip().endswith(b"]"):
                reply += probe.recv(65536)
        pages = json.loads(reply.split(b"\r\n\r\n", 1)[1])
        page = next(p for p in pages if p["type"] == "page")
        self.ws = _WebSocket(page["webSocketDebuggerUrl"], port)
        self.next_id = 0
        self.events = []
        self.call("Page.enable")
        self.call("Runtime.enable")
        return self

    def _devtools_port(self):
        marker = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(marker):
                with open(marker) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            if self.process.poll() is not None:
                raise RuntimeError("chromium exited with %d" %
                                   self.process.returncode)
            time.sleep(0.1)
        raise RuntimeError("chromium gave no DevTools port")

    def __exit__(self, *exc):
        try:
            self.ws.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method,
                                 "params": params}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("id") == ident:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self.on_event(message)
            self.events.append(message)

    def on_event(self, message):
        """Called with each event the browser sends, as it comes."""

    def navigate(self, url):
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.evaluate("new Promise(r => document.readyState === 'complete'"
                      " ? r() : addEventListener('load', () => r()))")

    def evaluate(self, expression):
        """The value of a JavaScript expression, awaited if a promise."""
        result = self.call("Runtime.evaluate", expression=expression,
                           awaitPromise=True, returnByValue=True,
                           userGesture=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or \
                details.get("text")
            raise RuntimeError("page error: %s" % text)
        return result["result"].get("value")

    def set_viewport(self, width, height, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width,
                  height=height, deviceScaleFactor=1, mobile=mobile)

    def screenshot(self, path, full_page=False):
        """A PNG of the viewport, or of the whole page's height."""
        params = {"format": "png"}
        if full_page:
            size = self.call("Page.getLayoutMetrics")["cssContentSize"]
            params.update(captureBeyondViewport=True, clip={
                "x": 0, "y": 0, "width": size["width"],
                "height": size["height"], "scale": 1})
        data = self.call("Page.captureScreenshot", **params)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def press_key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                      windowsVirtualKeyCode=key_code)
