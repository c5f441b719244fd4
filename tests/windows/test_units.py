"""The Windows platform's unit tests (windows_platform_tests.exe,
GoogleTest cross-built with it) run under Wine in a prefix of their own."""

import os
import shutil
import subprocess
import tempfile
import unittest

from testkit import wine

TESTS = os.path.join(os.path.dirname(wine.PLAYER),
                     "windows_platform_tests.exe")


class WindowsUnitTest(unittest.TestCase):
    def setUp(self):
        missing = wine.wine_missing()
        if missing:
            self.skipTest(missing)
        if not os.path.exists(TESTS):
            self.skipTest("no %s: GoogleTest's sources were missing" % TESTS)
        self.dir = tempfile.mkdtemp(prefix="tonescript-wine-units-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.prefix = wine.Prefix(self.dir)
        self.addCleanup(self.prefix.close)

    def test_every_unit_test_passes(self):
        run = subprocess.run(["wine", TESTS], cwd=self.dir,
                             env=self.prefix.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=120)
        output = run.stdout.decode(errors="replace")
        self.assertEqual(run.returncode, 0, output)
        self.assertIn("[  PASSED  ]", output)


if __name__ == "__main__":
    unittest.main()
