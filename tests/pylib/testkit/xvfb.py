"""A private X server (Xvfb) on a free display, and the keys that xdotool
presses in a window on it."""

import os
import select
import subprocess


class XvfbUnavailable(Exception):
    pass


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "800x600x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        try:
            ready, _, _ = select.select([read_end], [], [], 15)
            number = os.read(read_end, 64).strip() if ready else b""
        finally:
            os.close(read_end)
        if not number:
            self.close()
            raise XvfbUnavailable("Xvfb did not start")
        self.display = ":" + number.decode()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def xdotool(self, *args, timeout=10):
        return subprocess.run(
            ["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
            stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=timeout)

    def find_window(self, window_class, timeout=10):
        """The id of the first window of `window_class`, or None."""
        try:
            found = self.xdotool("search", "--sync", "--class", window_class,
                                 timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        ids = found.stdout.split()
        return ids[0] if ids else None

    def press(self, window, key):
        """Focuses `window` and presses `key` (an xdotool key name)."""
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--window", window, key)
