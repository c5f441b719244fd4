"""Every tool that writes a user's file, against every kind of output a
user gives it: nothing the user has is lost, and every failure is said.

The writers: tonescript-check --svg OUT, tonescript-render SCRIPT OUT, and
tonescript-check --fix-line-ends, whose output is the script itself.  A full
disk is a small tmpfs of the test's own (testkit.full_disk), a closed output
the child's own descriptor."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from testkit.cases import PlayerTestCase
from testkit.full_disk import full_disk
from testkit.paths import CHECK, IMPORT, RENDER
from testkit.processes import file_size_limit
from testkit.scripts import crlf

SCRIPT = crlf("TONE 440 10", "WAIT 5")
UNIX = b"TONE 440 10\nWAIT 5\n"
HAVE_ACL = shutil.which("setfacl") is not None


def close_standard_output():
    os.close(1)


class Writer:
    """How one tool is told to write OUT; its failure status."""

    def __init__(self, name, arguments, failure):
        self.name = name
        self.arguments = arguments  # (out) -> argument list
        self.failure = failure


WRITERS = [
    Writer("--svg", lambda out: [CHECK, "--svg", out, "s.ra"], 2),
    Writer("render", lambda out: [RENDER, "s.ra", out], 1),
]


class WritersTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-writers-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.write("s.ra", SCRIPT)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self):
        return sorted(os.listdir(self.dir))

    def run_tool(self, arguments, stdout=subprocess.DEVNULL, preexec=None):
        p = subprocess.run(arguments, cwd=self.dir, stdin=subprocess.DEVNULL,
                           stdout=stdout, stderr=subprocess.PIPE,
                           preexec_fn=preexec, timeout=60)
        return p.returncode, p.stdout, p.stderr.decode()

    def test_the_script_itself_is_refused_by_every_spelling(self):
        os.link(self.path("s.ra"), self.path("hard.ra"))
        os.symlink("s.ra", self.path("soft.ra"))
        spellings = ["s.ra", "./s.ra", self.path("s.ra"), "hard.ra",
                     "soft.ra", "/dev/stdout", "-"]
        for writer in WRITERS:
            for out in spellings:
                with self.subTest(writer=writer.name, out=out):
                    # Standard output appends to the script for the last two.
                    with open(self.path("s.ra"), "ab") as script:
                        status, _, err = self.run_tool(
                            writer.arguments(out), stdout=script)
                    self.assertEqual(status, 2, err)
                    self.assertIn("is the script s.ra itself", err)
                    self.assertEqual(self.read("s.ra"), SCRIPT)
                    self.assertEqual(self.files(),
                                     ["hard.ra", "s.ra", "soft.ra"])

    def test_the_default_script_is_refused_as_the_picture(self):
        """--svg page.ra draws the default script, page.ra, into itself."""
        self.write("page.ra", SCRIPT)
        status, _, err = self.run_tool([CHECK, "--svg", "page.ra"])
        self.assertEqual(status, 2)
        self.assertIn("is the script page.ra itself", err)
        self.assertEqual(self.read("page.ra"), SCRIPT)

    def test_a_symbolic_link_stays_and_its_target_is_written(self):
        for writer in WRITERS:
            with self.subTest(writer.name):
                os.mkdir(self.path("real"))
                self.write(os.path.join("real", "out"), b"old")
                os.symlink(os.path.join("real", "out"), self.path("link"))
                os.symlink("nowhere-yet", self.path("dangling"))
                for out, target in [("link", "real/out"),
                                    ("dangling", "nowhere-yet")]:
                    status, _, err = self.run_tool(writer.arguments(out))
                    self.assertEqual((status, err), (0, ""))
                    self.assertTrue(os.path.islink(self.path(out)))
                    self.assertGreater(len(self.read(target)), 100)
                self.assertEqual(os.listdir(self.path("real")), ["out"])
                shutil.rmtree(self.path("real"))
                for name in ("link", "dangling", "nowhere-yet"):
                    os.remove(self.path(name))

    def test_a_fifo_with_a_reader_gets_the_output(self):
        for writer in WRITERS:
            with self.subTest(writer.name):
                os.mkfifo(self.path("out.fifo"))
                got = []
                reader = threading.Thread(
                    target=lambda: got.append(self.read("out.fifo")))
                reader.start()
                status, _, err = self.run_tool(writer.arguments("out.fifo"))
                reader.join(30)
                self.assertEqual((status, err), (0, ""))
                self.assertGreater(len(got[0]), 100)
                self.assertTrue(
                    stat.S_ISFIFO(os.lstat(self.path("out.fifo")).st_mode))
                self.assertEqual(self.files(), ["out.fifo", "s.ra"])
                os.remove(self.path("out.fifo"))

    def test_standard_output_by_any_name(self):
        for writer in WRITERS:
            for out in ("-", "/dev/stdout", "/dev/fd/1"):
                with self.subTest(writer=writer.name, out=out):
                    status, got, err = self.run_tool(writer.arguments(out),
                                                     stdout=subprocess.PIPE)
                    self.assertEqual((status, err), (0, ""))
                    self.assertGreater(len(got), 100)
                    self.assertEqual(self.files(), ["s.ra"])

    def test_a_closed_or_full_standard_output_fails_with_a_message(self):
        cases = [
            ("closed", None, close_standard_output, "closed"),
            ("full", full_disk, None, "No space left on device"),
        ]
        for writer in WRITERS:
            for what, disk, preexec, message in cases:
                with self.subTest(writer=writer.name, output=what):
                    if disk:
                        with disk() as path, open(path, "wb") as redirect:
                            status, _, err = self.run_tool(
                                writer.arguments("-"), stdout=redirect)
                    else:
                        status, _, err = self.run_tool(
                            writer.arguments("-"), preexec=preexec)
                    self.assertEqual(status, writer.failure, err)
                    self.assertIn("standard output", err)
                    self.assertIn(message, err)
                    self.assertEqual(self.files(), ["s.ra"])

    def test_the_fix_reports_a_closed_or_full_standard_output(self):
        for what, disk, preexec in [("closed", None, close_standard_output),
                                    ("full", full_disk, None)]:
            with self.subTest(what):
                self.write("u.ra", UNIX)
                if disk:
                    with disk() as path, open(path, "wb") as redirect:
                        status, _, err = self.run_tool(
                            [CHECK, "--fix-line-ends", "u.ra"],
                            stdout=redirect)
                else:
                    status, _, err = self.run_tool(
                        [CHECK, "--fix-line-ends", "u.ra"], preexec=preexec)
                self.assertEqual(status, 2)
                self.assertIn("cannot write the report", err)
                self.assertEqual(self.files(), ["s.ra", "u.ra"])

    def set_attributes(self, name):
        """A user attribute, and an access list whose group entry is
        narrower than its mask, as `setfacl` leaves them."""
        os.setxattr(self.path(name), "user.origin", b"kept")
        os.chmod(self.path(name), 0o640)
        if HAVE_ACL:
            subprocess.run(["setfacl", "-m", "u:nobody:rw-,g::r--,m::rw-",
                            self.path(name)], check=True)

    def assert_attributes(self, name):
        self.assertEqual(os.getxattr(self.path(name), "user.origin"), b"kept")
        if HAVE_ACL:
            acl = subprocess.run(["getfacl", "-c", "-p", self.path(name)],
                                 capture_output=True, text=True,
                                 check=True).stdout.split()
            self.assertIn("user:nobody:rw-", acl)
            self.assertIn("group::r--", acl)
            self.assertIn("mask::rw-", acl)
            self.assertIn("other::---", acl)
        else:
            mode = stat.S_IMODE(os.stat(self.path(name)).st_mode)
            self.assertEqual(mode, 0o640)

    def test_a_replaced_file_keeps_its_attributes_and_access_list(self):
        for writer in WRITERS:
            with self.subTest(writer.name):
                self.write("out", b"old")
                self.set_attributes("out")
                status, _, err = self.run_tool(writer.arguments("out"))
                self.assertEqual((status, err), (0, ""))
                self.assertGreater(len(self.read("out")), 100)
                self.assert_attributes("out")
                os.remove(self.path("out"))
        with self.subTest("--fix-line-ends"):
            self.write("u.ra", UNIX)
            self.set_attributes("u.ra")
            status, _, err = self.run_tool([CHECK, "--fix-line-ends", "u.ra"])
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(self.read("u.ra"), UNIX.replace(b"\n", b"\r\n"))
            self.assert_attributes("u.ra")
        self.assertEqual(self.files(), ["s.ra", "u.ra"])

    def test_a_file_size_limit_leaves_the_old_file_and_nothing_else(self):
        """The checker takes the limit as a failed write and says so; the
        render is ended by SIGXFSZ, as other programs are, and removes its
        temporary file first."""
        self.write("u.ra", UNIX * 200)
        cases = [
            ("--svg", [CHECK, "--svg", "out", "s.ra"], "out", 2),
            ("--fix-line-ends", [CHECK, "--fix-line-ends", "u.ra"], "u.ra",
             2),
            ("render", [RENDER, "s.ra", "out"], "out", -signal.SIGXFSZ),
        ]
        for what, arguments, name, expected in cases:
            with self.subTest(what):
                if name == "out":
                    self.write("out", b"old")
                before = self.read(name)
                status, _, err = self.run_tool(arguments,
                                               preexec=file_size_limit(512))
                self.assertEqual(status, expected, err)
                if expected == 2:
                    self.assertIn("File too large", err)
                self.assertEqual(self.read(name), before)
                self.assertEqual(self.files(), ["out", "s.ra", "u.ra"])

    def test_a_file_its_user_may_not_write_is_not_replaced(self):
        """As a user who owns the folder but not the right to write the
        file: as the shell's > would, the writer says so."""
        nobody = 65534
        as_root = os.geteuid() == 0
        prefix = (["setpriv", f"--reuid={nobody}", f"--regid={nobody}",
                   "--clear-groups"] if as_root else [])
        os.chmod(self.dir, 0o755)
        os.chmod(self.path("s.ra"), 0o644)
        self.write("out", b"old")
        os.chmod(self.path("out"), 0o444)
        if as_root:
            os.chown(self.dir, nobody, nobody)
            os.chown(self.path("out"), nobody, nobody)
        for writer in WRITERS:
            with self.subTest(writer.name):
                status, _, err = self.run_tool(prefix +
                                               writer.arguments("out"))
                self.assertEqual(status, writer.failure, err)
                self.assertIn("cannot write out: Permission denied", err)
                self.assertEqual(self.read("out"), b"old")
                self.assertEqual(self.files(), ["out", "s.ra"])

    @unittest.skipUnless(os.geteuid() == 0, "gives a link away with lchown")
    def test_a_strangers_link_in_a_sticky_shared_folder_is_refused(self):
        """As root, out.ra in a folder like /tmp is another user's link to
        root's file: the shell's > refuses it (protected_symlinks), and so
        does every writer, whether or not the kernel's rule is on."""
        nobody = 65534
        self.write("t.txt", b"X:d=4,o=5,b=120:c,d")
        self.write("root.txt", b"root's")
        os.mkdir(self.path("stk"))
        os.chmod(self.path("stk"), 0o1777)
        os.symlink(self.path("root.txt"), self.path("stk/out.ra"))
        os.lchown(self.path("stk/out.ra"), nobody, nobody)
        writers = WRITERS + [
            Writer("import", lambda out: [IMPORT, "t.txt", out], 1)]
        for writer in writers:
            with self.subTest(writer.name):
                status, _, err = self.run_tool(writer.arguments("stk/out.ra"))
                self.assertEqual(status, writer.failure, err)
                self.assertIn("cannot write stk/out.ra: the symbolic link "
                              "stk/out.ra belongs to another user", err)
                self.assertIn("protected_symlinks", err)
                self.assertEqual(self.read("root.txt"), b"root's")
                self.assertEqual(sorted(os.listdir(self.path("stk"))),
                                 ["out.ra"])

    def test_a_folder_or_a_missing_folder_is_refused(self):
        os.mkdir(self.path("folder"))
        for writer in WRITERS:
            for out, message in [("folder", "it is a folder"),
                                 ("missing/out", "temporary file")]:
                with self.subTest(writer=writer.name, out=out):
                    status, _, err = self.run_tool(writer.arguments(out))
                    self.assertEqual(status, writer.failure)
                    self.assertIn("cannot write " + out, err)
                    self.assertIn(message, err)
                    self.assertEqual(self.files(), ["folder", "s.ra"])


# A name that would colour the terminal and forge a report line of its own.
EVIL = b"\x1b[31mevil\nfake.ra"
SHOWN = b'"\\x1B[31mevil\\nfake.ra"'


class HostileNameTest(unittest.TestCase):
    """Every tool shows every name the one way: no control byte reaches the
    terminal, and no name starts a line of its own."""

    def test_no_name_reaches_the_terminal_raw(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-names-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        for name, data in [(b"s.ra", SCRIPT), (EVIL, UNIX),
                           (b"t.txt", b"X:d=4,o=5,b=120:c,d")]:
            with open(os.path.join(self.dir.encode(), name), "wb") as f:
                f.write(data)
        missing = b"missing/" + EVIL
        cases = [
            ("the fix's report", [CHECK, b"--fix-line-ends", EVIL],
             SHOWN + b": 2 LF line ends made CR LF"),
            ("--svg", [CHECK, b"--svg", missing, b"s.ra"],
             b'cannot write "missing/\\x1B[31mevil\\nfake.ra": '),
            ("render's output", [RENDER, b"s.ra", missing],
             b'cannot write "missing/\\x1B[31mevil\\nfake.ra": '),
            ("render's script", [RENDER, EVIL, b"out.wav"],
             b"not " + SHOWN + b" (the first word"),
            ("import's melody", [IMPORT, EVIL, b"out.ra"],
             b"tonescript-import: " + SHOWN + b": "),
            ("import's output", [IMPORT, b"t.txt", missing],
             b'cannot write "missing/\\x1B[31mevil\\nfake.ra": '),
        ]
        for what, arguments, expected in cases:
            with self.subTest(what):
                p = subprocess.run(arguments, cwd=self.dir,
                                   stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=60)
                both = p.stdout + p.stderr
                self.assertIn(expected, both)
                self.assertNotIn(b"\x1b", both)
                for line in both.splitlines():
                    self.assertFalse(line.startswith(b"fake.ra"), line)


class PlayerOutputTest(PlayerTestCase):
    """The player's test output (TONESCRIPT_TEST_OUTPUT) keeps the tools'
    rule: it is never the script, by any name."""

    def test_the_script_is_never_the_test_output(self):
        self.write("page.ra", SCRIPT)
        os.link(self.path("page.ra"), self.path("hard.ra"))
        os.symlink("page.ra", self.path("soft.ra"))
        cases = [([], "page.ra"), ([], "./page.ra"),
                 ([], self.path("page.ra")), ([], "hard.ra"),
                 ([], "soft.ra"), (["soft.ra"], "hard.ra")]
        for args, output in cases:
            with self.subTest(args=args, output=output):
                self.env["TONESCRIPT_TEST_OUTPUT"] = output
                p = self.start(*args)
                time.sleep(0.3)
                status, _, err = self.stop_with_file(p)
                os.remove(self.path("STPSND.ELE"))
                self.assertEqual(status, 0, err)
                with open(self.path("page.ra"), "rb") as f:
                    self.assertEqual(f.read(), SCRIPT)
                self.assertIn(f"tonescript: the test output {output} is the "
                              "script itself; it is not written",
                              err.decode())

    def test_another_file_is_written(self):
        self.write("page.ra", SCRIPT)
        self.env["TONESCRIPT_TEST_OUTPUT"] = "out.raw"
        p = self.start()
        time.sleep(0.3)
        status, _, err = self.stop_with_file(p)
        self.assertEqual((status, err), (0, b""))
        self.assertGreater(os.path.getsize(self.path("out.raw")), 0)


if __name__ == "__main__":
    unittest.main()
