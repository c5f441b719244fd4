"""Every registered test has a timeout, so a hang fails at once instead of
holding the run for ctest's default of 1,500 s: a unit test a few seconds,
a program's test minutes at most."""
import json
import shutil
import subprocess
import unittest

from testkit.paths import build_dir

# The most a unit test may be given, in seconds.
UNIT_BOUND = 10
# The most any other test may be given.
OTHER_BOUND = 600


def registered_tests():
    """ctest's list of the build's tests: (name, {property: value})."""
    ctest = shutil.which("ctest")
    if ctest is None:
        raise unittest.SkipTest("no ctest on PATH")
    listing = subprocess.run(
        [ctest, "--test-dir", build_dir(), "--show-only=json-v1"],
        check=True, capture_output=True, text=True, timeout=60).stdout
    return [(test["name"],
             {p["name"]: p["value"] for p in test.get("properties", [])})
            for test in json.loads(listing)["tests"]]


class RegistrationTest(unittest.TestCase):
    def test_every_test_has_a_timeout_within_its_kind(self):
        tests = registered_tests()
        self.assertTrue(tests, "ctest lists no test")
        for name, properties in tests:
            with self.subTest(test=name):
                timeout = properties.get("TIMEOUT")
                self.assertIsNotNone(timeout, "registered with no timeout")
                bound = (UNIT_BOUND if "unit" in properties.get("LABELS", [])
                         else OTHER_BOUND)
                self.assertGreater(timeout, 0)
                self.assertLessEqual(timeout, bound)


if __name__ == "__main__":
    unittest.main()
