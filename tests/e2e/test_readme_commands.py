"""The commands of the README and of doc/*.md work as written.  Every
command of a code block that a page marks with MARK is in the table below,
which says how to try it, and each is tried in a scratch folder laid out as
the source tree after the test command: the build folders and copies of the
examples and the man pages.  The install commands and the two opening
commands are not marked (the test command is the one .ci/run runs); the
pages' lines are held to 100 characters."""

import collections
import glob
import os
import re
import shutil
import signal
import subprocess
import time
import unittest
import urllib.request

from testkit import paths
from testkit.browser import WEB_DIR
from testkit.cases import PlayerTestCase
from testkit.pulse import PulseServer, ServerUnavailable
from testkit.scripts import STOP_FILE

README = os.path.join(paths.SOURCE_ROOT, "README.md")
PAGES = [README] + sorted(glob.glob(os.path.join(paths.SOURCE_ROOT, "doc", "*.md")))
MARK = "<!-- tried by tests/e2e/test_readme_commands.py -->"
CONTINUED = ("&&", "||", "|", "\\")
# A comment: a whole line, or after the command and a space.
COMMENT = re.compile(r"(^|\s)#\s.*$")
LONGEST_LINE = 100

# How a command is tried: ENDS runs to its end with the row's status (0
# unless said), PLAYS is still playing after a second and ends with status
# 0 on the stop file, SERVES answers http://localhost:8000/ with the
# studio's page.
ENDS, PLAYS, SERVES = "ends", "plays", "serves"
# What a command needs beyond the test command's packages and builds:
# "man" (man-db), "server" (a sound server), "web" (build-web).
Row = collections.namedtuple("Row", "way makes needs status", defaults=((), (), 0))

COMMANDS = {
    r"printf 'TONE 440 50\r\nWAIT 100\r\n' > my.ra": Row(ENDS, ("my.ra",)),
    "./build/tonescript my.ra": Row(PLAYS),
    "./build/tonescript-check my.ra": Row(ENDS),
    "./build/tonescript examples/page.ra": Row(PLAYS),
    "./build/tonescript examples/siren.ra & sleep 3; touch STPSND.ELE; wait; rm STPSND.ELE":
    Row(ENDS),
    "./build/tonescript-render examples/page.ra page.wav": Row(ENDS, ("page.wav",)),
    "./build/tonescript-render --seconds 60 examples/siren.ra siren.wav":
        Row(ENDS, ("siren.wav",)),
    "./build/tonescript-render --passes 3 --rate 44100 examples/trill.ra trill.wav":
        Row(ENDS, ("trill.wav",)),
    "./build/tonescript-render examples/trill.ra - | play -q -t wav -":
        Row(ENDS, needs=("server",)),
    "./build/tonescript-check examples/page.ra": Row(ENDS),
    r"printf 'TONE 440 50\r\nTONE  440 50\r\ntone 880 25\r\n' > typo.ra":
        Row(ENDS, ("typo.ra",)),
    # Status 1: the checker found warnings, which the page shows.
    "./build/tonescript-check typo.ra": Row(ENDS, status=1),
    "./build/tonescript-check --svg page.svg examples/page.ra": Row(ENDS, ("page.svg",)),
    "echo 'Wake:d=8,o=5,b=160:c,e,g,4c6,p,g,2c6' > wake.txt": Row(ENDS, ("wake.txt",)),
    "./build/tonescript-import wake.txt wake.ra": Row(ENDS, ("wake.ra",)),
    "man -l doc/tonescript.1": Row(ENDS, needs=("man",)),
    "man -l doc/tonescript-render.1": Row(ENDS, needs=("man",)),
    "man -l doc/tonescript-check.1": Row(ENDS, needs=("man",)),
    "man -l doc/tonescript-import.1": Row(ENDS, needs=("man",)),
    "python3 -m http.server -d build-web/web": Row(SERVES, needs=("web",)),
    "ls -l build/TONESCR.COM": Row(ENDS),
}


def marked_commands(text):
    """The commands of the marked code blocks, a command continued over
    lines (after &&, || or |, or a backslash) joined into one line."""
    commands = []
    lines = text.splitlines()
    for number, line in enumerate(lines):
        if line.strip() != MARK:
            continue
        assert lines[number + 1].startswith("```"), "no code block after the mark"
        command = ""
        for code in lines[number + 2:]:
            if code.startswith("```"):
                break
            code = COMMENT.sub("", code).strip()
            if not code:
                continue
            command += code.rstrip("\\").rstrip() if code.endswith("\\") else code
            if code.endswith(CONTINUED):
                command += " "
            else:
                commands.append(command)
                command = ""
    return commands


def missing_need(row):
    if "man" in row.needs and shutil.which("man") is None:
        return "man is not installed (Debian's man-db)"
    if "web" in row.needs and not os.path.exists(os.path.join(WEB_DIR, "index.html")):
        return "no web build in " + WEB_DIR
    return None


class ReadmeCommandsTest(PlayerTestCase):
    def setUp(self):
        super().setUp()
        self.pages = {}
        for page in PAGES:
            with open(page, encoding="utf-8") as f:
                self.pages[os.path.relpath(page, paths.SOURCE_ROOT)] = f.read()
        os.symlink(paths.build_dir(), self.path("build"))
        os.symlink(os.path.dirname(WEB_DIR), self.path("build-web"))
        for folder in ("examples", "doc"):
            shutil.copytree(os.path.join(paths.SOURCE_ROOT, folder), self.path(folder))

    def test_every_marked_command_is_in_the_table(self):
        commands = [c for text in self.pages.values() for c in marked_commands(text)]
        self.assertTrue(marked_commands(self.pages["README.md"]),
                        "no code block of README.md marked " + MARK)
        self.assertEqual([], [c for c in commands if c not in COMMANDS],
                         "commands marked in README.md or doc/ but not in COMMANDS")
        self.assertEqual([], [c for c in COMMANDS if c not in commands],
                         "commands in COMMANDS that no page shows marked")

    def test_commands_run_as_written(self):
        for command, row in COMMANDS.items():
            with self.subTest(command):
                reason = missing_need(row)
                if reason:
                    self.skipTest(reason)
                env = self.sound_server_env() if "server" in row.needs else self.env
                {ENDS: self.try_ending, PLAYS: self.try_playing,
                 SERVES: self.try_serving}[row.way](command, env, row)
                for name in row.makes:
                    self.assertGreater(os.path.getsize(self.path(name)), 0, name)
                self.assertFalse(os.path.exists(self.path(STOP_FILE)),
                                 "the command leaves the stop file")

    def test_no_line_is_longer_than_100_characters(self):
        # Tables, pictures and a program's output shown as it is are not
        # wrapped; prose and commands are.
        long_lines = []
        for name, text in self.pages.items():
            fence = None
            for number, line in enumerate(text.splitlines(), 1):
                if line.startswith("```"):
                    fence = None if fence is not None else line[3:]
                elif fence in (None, "sh") and len(line) > LONGEST_LINE and \
                        not line.startswith(("|", "![")):
                    long_lines.append("%s:%d: %s" % (name, number, line))
        self.assertEqual([], long_lines)

    def sound_server_env(self):
        server = PulseServer(self.path("server-%d" % len(os.listdir(self.dir))))
        os.mkdir(server.directory)
        try:
            server.start()
        except ServerUnavailable as e:
            self.skipTest(str(e))
        self.addCleanup(server.stop)
        return server.env

    def start_shell(self, command, env, stdout=subprocess.PIPE):
        """The command in bash in the scratch folder, in a process group
        of its own, ended with it at the test's end."""
        p = subprocess.Popen(["bash", "-c", command], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(self.end_group, p)
        return p

    @staticmethod
    def end_group(p):
        if p.poll() is None:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
        for pipe in (p.stdout, p.stderr):
            if pipe:
                pipe.close()

    def try_ending(self, command, env, row):
        p = self.start_shell(command, env)
        out, err = p.communicate(timeout=60)
        self.assertEqual(row.status, p.returncode, err.decode(errors="replace"))

    def try_playing(self, command, env, row):
        p = self.start_shell(command, env)
        self.assert_still_playing(p, 1)
        self.write(STOP_FILE, b"")
        out, err = p.communicate(timeout=10)
        os.remove(self.path(STOP_FILE))
        self.assertEqual((0, b"", b""), (p.returncode, out, err))

    def try_serving(self, command, env, row):
        with open(os.path.join(WEB_DIR, "index.html"), "rb") as f:
            page = f.read()
        p = self.start_shell(command, env, stdout=subprocess.DEVNULL)
        # Straight to the server, whatever proxy the environment names.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        deadline = time.monotonic() + 10
        while True:
            try:
                with opener.open("http://localhost:8000/", timeout=5) as answer:
                    served = answer.read()
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline, "no page on port 8000")
                time.sleep(0.1)
            finally:
                if p.poll() is not None:
                    err = p.stderr.read().decode(errors="replace")
                    if "Address already in use" in err:
                        self.skipTest("port 8000 is taken on this machine")
                    self.fail(err)
        self.assertEqual(page, served)
        self.end_group(p)

if __name__ == "__main__":
    unittest.main()
