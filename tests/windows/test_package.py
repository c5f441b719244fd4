"""The Windows zip (CPack in the Windows build): tonescript.exe,
tonescript-check.exe, tonescript-import.exe and tonescript-render.exe,
which need no DLL beyond
Windows' own, the README, the licence, every example and the Markdown docs
with their pictures, the texts (the README, the licence, the scripts, the
ringtones and the docs) with CR LF line ends."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from testkit import paths, wine

WINDOWS_BUILD = os.path.dirname(wine.PLAYER)
# What Windows itself has in every installation the player runs on.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ole32.dll", "avrt.dll",
               "winmm.dll"}
OBJDUMP = "x86_64-w64-mingw32-objdump"
PROGRAMS = ["tonescript.exe", "tonescript-check.exe",
            "tonescript-import.exe", "tonescript-render.exe"]


def version():
    with open(os.path.join(WINDOWS_BUILD, "CMakeCache.txt")) as f:
        return re.search(r"CMAKE_PROJECT_VERSION:STATIC=(\S+)",
                         f.read()).group(1)


class WindowsPackageTest(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(wine.PLAYER):
            self.skipTest("no %s" % wine.PLAYER)
        self.dir = tempfile.mkdtemp(prefix="tonescript-zip-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def test_the_programs_need_only_windows_own_dlls(self):
        if shutil.which(OBJDUMP) is None:
            self.skipTest("no " + OBJDUMP)
        for program in PROGRAMS:
            with self.subTest(program):
                headers = subprocess.run(
                    [OBJDUMP, "-p", os.path.join(WINDOWS_BUILD, program)],
                    check=True, capture_output=True, text=True,
                    timeout=60).stdout
                dlls = {name.lower() for name in
                        re.findall(r"DLL Name: (\S+)", headers)}
                self.assertTrue(dlls)
                self.assertLessEqual(dlls, SYSTEM_DLLS)

    def test_the_zip_holds_the_program_readme_and_examples(self):
        subprocess.run(["cpack", "--config",
                        os.path.join(WINDOWS_BUILD, "CPackConfig.cmake"),
                        "-B", self.dir], check=True, capture_output=True,
                       timeout=120)
        name = "tonescript-%s-windows-x86_64" % version()
        with zipfile.ZipFile(os.path.join(self.dir, name + ".zip")) as zip:
            files = {info.filename[len(name) + 1:]: zip.read(info)
                     for info in zip.infolist() if not info.is_dir()}
        for program in PROGRAMS:
            self.assertTrue(files[program].startswith(b"MZ"), program)
        examples = sorted(os.listdir(os.path.join(paths.SOURCE_ROOT,
                                                  "examples")))
        self.assertEqual(sorted(n for n in files if n.startswith("examples/")),
                         ["examples/" + e for e in examples])
        texts = [e for e in examples if e.endswith((".ra", ".rtttl", ".txt"))]
        self.assertIn("page.ra", texts)
        doc = os.path.join(paths.SOURCE_ROOT, "doc")
        docs = ["doc/" + d for d in sorted(os.listdir(doc))
                if d.endswith(".md")]
        self.assertIn("doc/windows.md", docs)
        # The pictures the docs show, as they are.
        pictures = ["doc/studio.png", "doc/pictures/page.svg"]
        for picture in pictures:
            with open(os.path.join(paths.SOURCE_ROOT, picture), "rb") as f:
                self.assertEqual(files.get(picture), f.read(), picture)
        for text in (["README.md", "LICENSE"] + docs +
                     ["examples/" + e for e in texts]):
            with self.subTest(text):
                data = files[text]
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"))
                # A ringtone may be one line without a line end.
                if not text.endswith(".rtttl"):
                    self.assertGreater(data.count(b"\r\n"), 0)


if __name__ == "__main__":
    unittest.main()
