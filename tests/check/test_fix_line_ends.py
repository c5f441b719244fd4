"""tonescript-check --fix-line-ends: Unix line ends made CR LF in place,
safely, and scripts it cannot rewrite left exactly as they were.

A root user may write any file and folder, so the cases about permissions
run the checker as the user nobody when the tests run as root."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from testkit.paths import CHECK
from testkit.processes import NOBODY

AS_ROOT = os.geteuid() == 0
UNPRIVILEGED = (["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                 "--clear-groups"] if AS_ROOT else [])
UNIX = b"TONE 440 50\nWAIT 100\n"
DOS = b"TONE 440 50\r\nWAIT 100\r\n"


class ScratchCase(unittest.TestCase):
    """A scratch folder of scripts and the fix run in it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-fix-")
        self.addCleanup(self.remove_scratch)
        # Open to the unprivileged user, who works in folders below it.
        os.chmod(self.dir, 0o755)

    def remove_scratch(self):
        for root, dirs, _ in os.walk(self.dir):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, data, mode=0o644):
        with open(self.path(name), "wb") as f:
            f.write(data)
        os.chmod(self.path(name), mode)
        return name

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def fix(self, *scripts, prefix=(), cwd=None):
        """Runs --fix-line-ends: (status, out, err).  The timeout only keeps
        a hang (a FIFO opened for reading) from stalling the suite."""
        p = subprocess.run([*prefix, CHECK, "--fix-line-ends", *scripts],
                           cwd=cwd or self.dir, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
        return p.returncode, p.stdout.decode(), p.stderr.decode()

    def folder_entries(self, folder=""):
        return sorted(os.listdir(self.path(folder) if folder else self.dir))


class FixLineEndsTest(ScratchCase):
    def test_rewrites_each_lf_without_cr_and_nothing_else(self):
        cases = [
            ("unix", UNIX, DOS),
            ("mixed", b"WAIT 1\r\nWAIT 2\nWAIT 3\rWAIT 4\n",
             b"WAIT 1\r\nWAIT 2\r\nWAIT 3\rWAIT 4\r\n"),
            ("leading lf", b"\nWAIT 1\n", b"\r\nWAIT 1\r\n"),
            ("lf lf", b"WAIT 1\n\n", b"WAIT 1\r\n\r\n"),
            ("after ctrl-z", b"WAIT 1\r\n\x1a\n", b"WAIT 1\r\n\x1a\r\n"),
        ]
        for label, before, after in cases:
            with self.subTest(label):
                name = self.write(label.replace(" ", "_") + ".ra", before)
                status, out, err = self.fix(name)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(self.read(name), after)
                self.assertIn("made CR LF", out)
        self.assertFalse([n for n in self.folder_entries() if n.startswith(".")])

    def test_a_script_already_in_cr_lf_is_not_touched(self):
        for label, data in [("cr lf", DOS), ("empty", b""), ("cr alone",
                                                              b"WAIT 1\r")]:
            with self.subTest(label):
                name = self.write("done.ra", data)
                before = os.stat(self.path(name))
                status, out, _ = self.fix(name)
                after = os.stat(self.path(name))
                self.assertEqual(status, 0)
                self.assertIn("already CR LF", out)
                self.assertEqual(self.read(name), data)
                self.assertEqual((before.st_ino, before.st_mtime_ns),
                                 (after.st_ino, after.st_mtime_ns))

    def test_mode_and_owner_are_kept(self):
        name = self.write("kept.ra", UNIX, mode=0o640)
        if AS_ROOT:
            os.chown(self.path(name), NOBODY, NOBODY)
        before = os.stat(self.path(name))
        self.assertEqual(self.fix(name)[0], 0)
        after = os.stat(self.path(name))
        self.assertEqual(self.read(name), DOS)
        self.assertEqual(stat.S_IMODE(after.st_mode), 0o640)
        self.assertEqual((after.st_uid, after.st_gid),
                         (before.st_uid, before.st_gid))

    def test_a_symbolic_link_stays_a_link_and_its_target_is_fixed(self):
        os.mkdir(self.path("real"))
        with open(self.path("real", "page.ra"), "wb") as f:
            f.write(UNIX)
        os.symlink(os.path.join("real", "page.ra"), self.path("link.ra"))
        status, _, err = self.fix("link.ra")
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(os.path.islink(self.path("link.ra")))
        self.assertEqual(self.read(os.path.join("real", "page.ra")), DOS)
        self.assertEqual(self.folder_entries("real"), ["page.ra"])

    def test_what_it_cannot_rewrite_is_left_as_it_was(self):
        """Each case: the script and a word of the reason given."""
        os.mkfifo(self.path("fifo.ra"))
        os.mkdir(self.path("folder.ra"))
        self.write("linked.ra", UNIX)
        os.link(self.path("linked.ra"), self.path("other-name.ra"))
        cases = [
            ("fifo.ra", "not a regular file"),
            ("folder.ra", "not a regular file"),
            ("missing.ra", "cannot find it"),
            ("linked.ra", "hard links"),
        ]
        for script, reason in cases:
            with self.subTest(script):
                status, out, err = self.fix(script)
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertIn(f"tonescript-check: {script}: ", err)
                self.assertIn(reason, err)
                self.assertIn("left as it was", err)
        self.assertEqual(self.read("linked.ra"), UNIX)
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("fifo.ra")).st_mode))

    def test_a_read_only_folder_or_file_is_refused(self):
        # A folder the user cannot write: no temporary file, no rename.
        os.mkdir(self.path("locked"))
        with open(self.path("locked", "page.ra"), "wb") as f:
            f.write(UNIX)
        # A file the user may not write, in a folder the user may write.
        os.mkdir(self.path("open"))
        with open(self.path("open", "page.ra"), "wb") as f:
            f.write(UNIX)
        if AS_ROOT:
            os.chown(self.path("locked", "page.ra"), NOBODY, NOBODY)
            os.chown(self.path("open"), NOBODY, NOBODY)
            os.chmod(self.path("open", "page.ra"), 0o644)  # root's
        else:
            os.chmod(self.path("locked"), 0o555)
            os.chmod(self.path("open", "page.ra"), 0o444)
        for folder, reason in [("locked", "temporary file"),
                               ("open", "cannot write it")]:
            with self.subTest(folder):
                status, out, err = self.fix("page.ra", prefix=UNPRIVILEGED,
                                            cwd=self.path(folder))
                self.assertEqual(status, 2, err)
                self.assertIn(reason, err)
                self.assertIn("left as it was", err)
                self.assertEqual(self.read(os.path.join(folder, "page.ra")),
                                 UNIX)
                self.assertEqual(self.folder_entries(folder), ["page.ra"])

    def test_one_script_it_cannot_rewrite_does_not_stop_the_others(self):
        self.write("a.ra", UNIX)
        self.write("c.ra", UNIX)
        status, out, err = self.fix("a.ra", "missing.ra", "c.ra")
        self.assertEqual(status, 2)
        self.assertEqual((self.read("a.ra"), self.read("c.ra")), (DOS, DOS))
        self.assertIn("missing.ra", err)
        self.assertEqual(len(out.splitlines()), 2, out)

    def test_without_a_script_it_says_what_it_needs(self):
        status, _, err = self.fix()
        self.assertEqual(status, 2)
        self.assertIn("needs the scripts", err)

    def test_the_fixed_script_checks_clean(self):
        self.write("page.ra", UNIX)
        self.fix("page.ra")
        p = subprocess.run([CHECK, "-q", "page.ra"], cwd=self.dir,
                           capture_output=True, timeout=60)
        self.assertEqual((p.returncode, p.stdout), (0, b""))


class Appender:
    """Another program that appends numbered lines to a file, each with an
    open, a write and a close, as a logger or `echo >>` does, every `pause`
    seconds, until stopped."""

    def __init__(self, path, pause):
        self.path = path
        self.pause = pause
        self.count = 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.done.is_set():
            with open(self.path, "ab") as f:
                f.write(b"REM appended %d\n" % self.count)
            self.count += 1
            time.sleep(self.pause)

    def stop(self):
        self.done.set()
        self.thread.join()


class ConcurrentChangeTest(ScratchCase):
    """A script another program writes while it is rewritten: the rewrite
    takes the name only while the script is the one it read."""

    def test_nothing_another_program_appends_is_lost(self):
        lines = b"TONE 440 10\nWAIT 5\n" * 5000
        outcomes = []
        # A logger's pace, then as fast as it can: the fix may give up,
        # saying so, but never loses a line.
        for pause in (0.01, 0.01, 0.01, 0.002, 0):
            with self.subTest(pause=pause):
                self.write("log.ra", lines)
                appender = Appender(self.path("log.ra"), pause)
                try:
                    time.sleep(0.02)
                    status, out, err = self.fix("log.ra")
                finally:
                    appender.stop()
                data = self.read("log.ra")
                numbers = {int(line.split()[2]) for line in
                           data.replace(b"\r", b"").split(b"\n")
                           if line.startswith(b"REM appended")}
                self.assertEqual(numbers, set(range(appender.count)))
                self.assertTrue(data.startswith(lines.replace(b"\n", b"\r\n"))
                                if status == 0 else data.startswith(lines))
                if status == 0:
                    self.assertIn("made CR LF", out)
                else:
                    self.assertEqual(status, 2)
                    self.assertIn("kept changing it", err)
                    self.assertIn("left as that program left it", err)
                self.assertEqual(self.folder_entries(), ["log.ra"])
                outcomes.append(status)
        # At a logger's pace it gets through.
        self.assertIn(0, outcomes[:3])

    def test_two_fixes_at_once_convert_it_once(self):
        """A double click: both say what they found, and the script is
        converted whole, once."""
        lines = b"TONE 440 10\nWAIT 5\n" * 200000
        for run in range(3):
            with self.subTest(run=run):
                self.write("twice.ra", lines)
                fixes = [subprocess.Popen([CHECK, "--fix-line-ends",
                                           "twice.ra"], cwd=self.dir,
                                          stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE)
                         for _ in range(2)]
                results = [(p.wait(60), p.stdout.read().decode(),
                            p.stderr.read().decode()) for p in fixes]
                for p in fixes:
                    p.stdout.close()
                    p.stderr.close()
                self.assertEqual([r[0] for r in results], [0, 0], results)
                self.assertEqual(self.read("twice.ra"),
                                 lines.replace(b"\n", b"\r\n"))
                self.assertEqual(self.folder_entries(), ["twice.ra"])


class InterruptedFixTest(ScratchCase):
    """An ending signal at any point of a large fix leaves nothing behind,
    and the script whole: as it was, or fully converted."""

    def test_a_signal_at_any_point(self):
        lines = b"TONE 440 10\nWAIT 5\n" * 1500000
        fixed = lines.replace(b"\n", b"\r\n")
        ended = set()
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            for delay in (0.0, 0.02, 0.05, 0.1, 0.2, 0.4):
                name = signal.Signals(signal_number).name
                with self.subTest(signal=name, delay=delay):
                    self.write("big.ra", lines)
                    p = subprocess.Popen([CHECK, "--fix-line-ends", "big.ra"],
                                         cwd=self.dir,
                                         stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE)
                    time.sleep(delay)
                    p.send_signal(signal_number)
                    _, err = p.communicate(timeout=60)
                    self.assertIn(p.returncode, (0, -signal_number), err)
                    data = self.read("big.ra")
                    self.assertIn(data, (lines, fixed))
                    self.assertEqual(self.folder_entries(), ["big.ra"])
                    if p.returncode != 0:
                        ended.add(delay)
        # The signal came while it worked, not only after it was done.
        self.assertTrue(ended)


if __name__ == "__main__":
    unittest.main()
