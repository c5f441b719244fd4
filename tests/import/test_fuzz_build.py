"""The fuzz build configures as tests/fuzz/CMakeLists.txt says it does:
the import's library is declared once however many folders include it."""

import os
import shutil
import subprocess
import tempfile
import unittest

from testkit.paths import SOURCE_ROOT


@unittest.skipUnless(shutil.which("clang++"), "the fuzz build needs clang++")
class FuzzBuildTest(unittest.TestCase):
    def test_the_fuzz_build_configures(self):
        folder = tempfile.mkdtemp(prefix="tonescript-fuzz-build-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        environment = dict(os.environ, CXX="clang++")
        done = subprocess.run(
            ["cmake", "-S", SOURCE_ROOT, "-B", folder, "-DTONESCRIPT_FUZZ=ON"],
            env=environment, capture_output=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stderr.decode()[-2000:])
        self.assertTrue(os.path.isdir(os.path.join(
            folder, "tests", "fuzz", "CMakeFiles", "melody_fuzzer.dir")))


if __name__ == "__main__":
    unittest.main()
