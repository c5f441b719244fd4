"""tonescript.exe under Wine with no audio device at all (Wine's audio
drivers turned off) and no console (no terminal, standard streams
redirected): one line on standard error says that nothing sounds, the
script keeps its timing, and the stop file ends the player with 0."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from testkit import wine
from testkit.processes import holds_open
from testkit.scripts import STOP_FILE, crlf

NO_SOUND = b"tonescript: no sound: tried the default audio device\n"


class WindowsNoSoundTest(wine.WineCase, unittest.TestCase):
    def test_one_line_then_the_stop_file_still_stops(self):
        directory = tempfile.mkdtemp(prefix="silent-", dir=self.top)
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        with open(os.path.join(directory, "page.ra"), "wb") as f:
            f.write(crlf("TONE 440 10", "TONE 880 10"))
        env = self.player_env()
        env["WINEDLLOVERRIDES"] += ";winepulse.drv,winealsa.drv,wineoss.drv=d"
        p = subprocess.Popen([self.prefix.launcher], cwd=directory, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True)
        try:
            end = time.monotonic() + 20
            while (time.monotonic() < end and p.poll() is None and
                   not holds_open(p.pid, os.path.join(directory, "page.ra"))):
                time.sleep(0.01)
            # Past the half second the player waits for a device.
            time.sleep(1.5)
            self.assertIsNone(p.poll(), "the player ended on its own")
            open(os.path.join(directory, STOP_FILE), "wb").close()
            out, err = p.communicate(timeout=20)
        finally:
            if p.poll() is None:
                p.kill()
                p.communicate()
        self.assertEqual((p.returncode, out, err), (0, b"", NO_SOUND))


if __name__ == "__main__":
    unittest.main()
