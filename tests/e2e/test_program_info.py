"""--help and --version of the three programs: the player answers them only
when the argument is alone and no file has its name, and all three give one
version."""

import os
import re
import subprocess
import unittest

from testkit.cases import PlayerTestCase
from testkit.paths import CHECK, PLAYER, RENDER
from testkit.scripts import OPEN, crlf, report


class PlayerInfoTest(PlayerTestCase):
    def test_help_and_version_when_no_file_has_the_name(self):
        status, out, err = self.run_player("--help")
        self.assertEqual((status, err), (0, b""))
        self.assertTrue(out.startswith(b"Usage: tonescript [SCRIPT]\n"), out)
        status, out, err = self.run_player("--version")
        self.assertEqual((status, err), (0, b""))
        self.assertRegex(out.decode(), r"^tonescript \d+\.\d+\.\d+\n$")

    def test_otherwise_the_argument_names_a_script(self):
        """Each case: what is in the folder, the arguments, and the player's
        answer, which is that of a script of that name."""
        os.mkdir(self.path("dir"))
        os.mkdir(os.path.join(self.path("dir"), "--version"))
        cases = [
            ("a second argument", "", ["--help", "x"], 2, report(2, OPEN)),
            ("a folder of that name", "dir", ["--version"], 5,
             report(5, OPEN)),
            ("another option", "", ["--helper"], 2, report(2, OPEN)),
            ("a leading blank", "", [" --help"], 2, report(2, OPEN)),
        ]
        for what, folder, args, status, out in cases:
            with self.subTest(what):
                p = subprocess.run([PLAYER, *args], cwd=self.path(folder),
                                   stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=10)
                self.assertEqual((p.returncode, p.stdout, p.stderr),
                                 (status, out, b""))

    def test_a_script_named_help_is_played(self):
        self.write("--help", crlf("WAIT 10"))
        p = self.start("--help")
        self.assert_still_playing(p, 0.3)
        status, out, _ = self.stop_with_file(p)
        self.assertEqual((status, out), (0, b""))


class VersionTest(unittest.TestCase):
    def test_all_three_print_one_version(self):
        versions = set()
        for program in (PLAYER, CHECK, RENDER):
            p = subprocess.run([program, "--version"], capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=10)
            name = os.path.basename(program)
            self.assertEqual((p.returncode, p.stderr), (0, b""), name)
            match = re.fullmatch(re.escape(name) + r" (\S+)\n", p.stdout.decode())
            self.assertIsNotNone(match, p.stdout)
            versions.add(match.group(1))
        self.assertEqual(len(versions), 1, versions)


if __name__ == "__main__":
    unittest.main()
