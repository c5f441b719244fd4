"""End-to-end tests of tonescript-check: the built program run as a user
runs it, in a scratch directory."""

import contextlib
import fcntl
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from testkit import terminal
from testkit.full_disk import full_disk
from testkit.paths import CHECK, EXAMPLES, SOURCE_ROOT
from testkit.processes import file_size_limit
from testkit.scripts import TIMER_HZ

CLEAN = b"TONE 440 50\r\nWAIT 100\r\n"
WARNED = b"TONE  440 50\r\ntone 880 5\r\n"


def documents(text):
    """The JSON documents of --json output, one per script."""
    decoder = json.JSONDecoder()
    found, at = [], 0
    while at < len(text):
        if text[at].isspace():
            at += 1
            continue
        document, at = decoder.raw_decode(text, at)
        found.append(document)
    return found


class CheckTestCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-check-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)
        return name

    def check(self, *args, env=None):
        """Runs the checker in the scratch directory: (status, out, err).
        The timeout only keeps a hang from stalling the suite."""
        p = subprocess.run([CHECK, *args], cwd=self.dir, env=env or self.env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=120)
        return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode()


class ExitStatusTest(CheckTestCase):
    def test_status_tells_warnings_from_none_and_from_unreadable(self):
        self.write("clean.ra", CLEAN)
        self.write("warned.ra", WARNED)
        os.mkdir(os.path.join(self.dir, "folder"))
        cases = [
            (["clean.ra"], 0),
            (["warned.ra"], 1),
            (["missing.ra"], 2),
            (["folder"], 2),
            (["clean.ra", "warned.ra"], 1),
            (["warned.ra", "missing.ra", "clean.ra"], 2),
            (["--json", "warned.ra"], 1),
            (["--quiet", "clean.ra"], 0),
            (["--no-such-option"], 2),
            (["--json", "--quiet", "clean.ra"], 2),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                self.assertEqual(self.check(*args)[0], status)

    def test_a_final_line_without_line_end_is_no_warning(self):
        self.write("s.ra", b"TONE 440 50\r\nWAIT 1")
        status, out, _ = self.check("s.ra")
        self.assertEqual(status, 0)
        self.assertIn("s.ra:2: note: no-line-end-at-end", out)

    def test_every_example_reads_as_meant(self):
        # The examples' folder holds the melodies scripts were imported
        # from beside the scripts.
        scripts = [n for n in sorted(os.listdir(EXAMPLES)) if n.endswith(".ra")]
        for name in scripts:
            with self.subTest(example=name):
                status, out, err = self.check(os.path.join(EXAMPLES, name))
                self.assertEqual((status, err), (0, ""), out)


class MessagesTest(CheckTestCase):
    def test_unreadable_script_is_named_with_the_reason(self):
        os.mkdir(os.path.join(self.dir, "folder"))
        cases = [
            ("missing.ra", "No such file or directory"),
            ("folder", "Is a directory"),
            ("missing/page.ra", "No such file or directory"),
        ]
        for name, reason in cases:
            with self.subTest(name=name):
                status, out, err = self.check(name)
                self.assertEqual(status, 2)
                self.assertEqual(err, f"tonescript-check: {name}: {reason}\n")
                self.assertEqual(out, "")

    @unittest.skipIf(os.geteuid() == 0, "root reads any file")
    def test_permission_denied(self):
        self.write("locked.ra", CLEAN)
        os.chmod(os.path.join(self.dir, "locked.ra"), 0)
        self.assertEqual(self.check("locked.ra")[2],
                         "tonescript-check: locked.ra: Permission denied\n")

    def test_without_a_script_checks_page_ra_like_the_player(self):
        self.assertIn("page.ra: No such file", self.check()[2])
        self.write("page.ra", CLEAN)
        status, out, _ = self.check()
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith('page.ra:1: "TONE 440 50"\n'), out)

    def test_quiet_writes_only_the_warnings(self):
        self.write("warned.ra", WARNED)
        status, out, err = self.check("-q", "warned.ra")
        lines = out.splitlines()
        self.assertEqual(status, 1)
        self.assertEqual(len(lines), 4, out)
        for line in lines:
            self.assertRegex(line,
                             r"^warned\.ra:[12]:(\d+:)? warning: [a-z0-9-]+: ")
        self.assertEqual(err, "")

    def test_help_and_version(self):
        status, out, _ = self.check("--help")
        self.assertEqual(status, 0)
        for word in ("--json", "--quiet", "Exit status", "SCRIPT"):
            self.assertIn(word, out)
        status, out, _ = self.check("--version")
        self.assertEqual(status, 0)
        self.assertRegex(out, r"^tonescript-check \d+\.\d+\.\d+\n$")


class JsonTest(CheckTestCase):
    def test_one_document_per_script_in_order(self):
        self.write("warned.ra", WARNED)
        self.write("clean.ra", CLEAN)
        status, out, err = self.check("--json", "warned.ra", "missing.ra",
                                      "clean.ra")
        self.assertEqual(status, 2)
        warned, missing, clean = documents(out)
        self.assertEqual(missing, {"file": "missing.ra",
                                   "error": "No such file or directory"})
        self.assertIn("missing.ra: No such file", err)
        self.assertEqual(clean["file"], "clean.ra")
        first = warned["lines"][0]
        self.assertEqual(
            {k: first[k] for k in ("line", "offset", "command", "first_text",
                                   "second_text", "first", "second", "action",
                                   "frequency", "divisor", "pitch_hz",
                                   "wait_ms", "warnings")},
            {"line": 1, "offset": 0, "command": "TONE", "first_text": "",
             "second_text": "440", "first": 0, "second": 440,
             "action": "tone", "frequency": 0, "divisor": None,
             "pitch_hz": None, "wait_ms": 4400,
             "warnings": ["space-in-column-6", "ignored-tone",
                          "ignored-text"]})
        summary = clean["summary"]
        self.assertEqual(
            {k: summary[k] for k in ("lines", "acting_lines", "pass_ms",
                                     "first_sound_ms")},
            {"lines": 2, "acting_lines": 2, "pass_ms": 1500,
             "first_sound_ms": 0})
        self.assertAlmostEqual(clean["lines"][0]["pitch_hz"],
                               TIMER_HZ / 2711)
        self.assertEqual(set(summary["warnings"].values()), {0})

    def test_line_objects_are_capped_and_the_summary_says_so(self):
        # A wait at the end, so that the pass takes time.
        self.write("many.ra", b"\r" * 100_004 + b"WAIT 1\r")
        status, out, _ = self.check("--json", "many.ra")
        self.assertEqual(status, 0)
        (document,) = documents(out)
        self.assertEqual(len(document["lines"]), 100_000)
        self.assertEqual(document["summary"]["lines"], 100_005)
        self.assertEqual(document["summary"]["lines_omitted"], 5)


def process_status(pid, key):
    """A number of /proc/PID/status (kB) or /proc/PID/io (bytes)."""
    for name in ("status", "io"):
        with open(f"/proc/{pid}/{name}") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    raise KeyError(key)


class AnySizeTest(CheckTestCase):
    """The checker reads a script of any size to its end, as the player
    plays it, in the same memory."""

    def test_a_clean_script_beyond_16_mib_is_clean(self):
        self.write("big.ra", CLEAN * ((20 << 20) // len(CLEAN) + 1))
        self.assertEqual(self.check("-q", "big.ra"), (0, "", ""))
        status, out, err = self.check("--json", "big.ra")
        self.assertEqual((status, err), (0, ""))
        (document,) = documents(out)
        self.assertEqual(document["summary"]["bytes_read"],
                         os.path.getsize(os.path.join(self.dir, "big.ra")))
        self.assertFalse(document["summary"]["byte_limit_reached"])

    def test_a_huge_line_is_one_line_read_to_its_end(self):
        self.write("huge.ra", b"A" * (17 << 20) + b"\r\nWAIT 1\r\n")
        status, out, err = self.check("--json", "huge.ra")
        self.assertEqual((status, err), (1, ""))
        (document,) = documents(out)
        first, last = document["lines"]
        self.assertIn("line-cut-at-255", first["warnings"])
        self.assertIn(f"the line has {17 << 20} characters",
                      " ".join(first["details"]))
        self.assertEqual((last["offset"], last["wait_ms"]),
                         ((17 << 20) + 2, 10))
        self.assertEqual(document["summary"]["bytes_read"], (17 << 20) + 10)

    def test_an_endless_device_is_read_in_flat_memory(self):
        """As the player never gets past /dev/zero's first line, neither
        does the checker: it reads on until stopped, keeping nothing."""
        p = subprocess.Popen([CHECK, "-q", "/dev/zero"], cwd=self.dir,
                             env=self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.addCleanup(p.wait, timeout=60)
        self.addCleanup(p.kill)
        deadline = time.monotonic() + 120
        while process_status(p.pid, "rchar") < 96 << 20:
            self.assertLess(time.monotonic(), deadline)
            self.assertIsNone(p.poll())
            time.sleep(0.05)
        self.assertLess(process_status(p.pid, "VmHWM"), 32 << 10)


class BinaryInputTest(CheckTestCase):
    def test_binary_file_is_read_as_ordinary_characters(self):
        self.write("noise.ra", bytes(range(256)) * 64)
        status, out, _ = self.check("--json", "noise.ra")
        self.assertEqual(status, 1)
        (document,) = documents(out)
        # The CR (13) ends the first line, the Ctrl-Z (26) the script.
        _, last = document["lines"]
        self.assertEqual(last["offset"], 14)
        self.assertIn("text-after-ctrl-z", last["warnings"])


class ColourTest(CheckTestCase):
    def run_on_terminal(self, env):
        """The output of the checker with a terminal as standard output."""
        self.write("warned.ra", WARNED)
        main, child = terminal.open_terminal()
        p = subprocess.Popen([CHECK, "warned.ra"], cwd=self.dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=child,
                             stderr=subprocess.DEVNULL)
        os.close(child)
        # To the end: the terminal closes with the checker.
        out = terminal.read_output(main, quiet=120)
        os.close(main)
        p.wait(timeout=60)
        return out.decode()

    def test_colour_only_on_a_terminal_without_no_color(self):
        self.assertIn("\x1b[", self.run_on_terminal(self.env))
        self.assertNotIn("\x1b", self.run_on_terminal(
            dict(self.env, NO_COLOR="1")))
        self.assertNotIn("\x1b", self.check("warned.ra")[1])


def close_standard_output():
    os.close(1)


class ReportOutputTest(CheckTestCase):
    """A report that could not be written is status 2 with a message, never
    a result."""

    def run_to(self, stdout, args, preexec_fn=None):
        p = subprocess.run([CHECK, *args], cwd=self.dir, env=self.env,
                           stdin=subprocess.DEVNULL, stdout=stdout,
                           stderr=subprocess.PIPE, preexec_fn=preexec_fn,
                           timeout=120)
        return p.returncode, p.stderr.decode()

    def test_a_report_that_cannot_be_written_is_status_2(self):
        # Long enough that the report outgrows any buffer and the limit.
        self.write("long.ra", CLEAN * 2000)
        self.write("warned.ra", WARNED * 1000)
        limit = file_size_limit(16 << 10)
        report = os.path.join(self.dir, "report.txt")
        cases = [
            ("a full disk", full_disk, None, "No space left on device"),
            ("closed standard output", None, close_standard_output,
             "standard output is closed"),
            ("a file-size limit", lambda: contextlib.nullcontext(report),
             limit, "File too large"),
        ]
        for what, target, preexec_fn, reason in cases:
            for args in (["long.ra"], ["--json", "long.ra"],
                         ["-q", "warned.ra", "missing.ra"]):
                with self.subTest(what, args=args):
                    if target is None:
                        status, err = self.run_to(None, args, preexec_fn)
                    else:
                        with target() as path, open(path, "wb") as redirect:
                            status, err = self.run_to(redirect, args,
                                                      preexec_fn)
                    self.assertEqual(status, 2)
                    self.assertIn(
                        f"tonescript-check: cannot write the report: {reason}",
                        err)

    def test_a_non_blocking_pipe_read_slowly_gets_the_whole_report(self):
        """Another program may hand over a pipe with O_NONBLOCK set: a
        full pipe is waited for, not taken for a failure."""
        self.write("long.ra", CLEAN * 2000)
        for args in (["long.ra"], ["--json", "long.ra"]):
            with self.subTest(args=args):
                expected = self.check(*args)[1].encode()
                self.assertGreater(len(expected), 4 * 65536)
                reader, writer = os.pipe()
                flags = fcntl.fcntl(writer, fcntl.F_GETFL)
                fcntl.fcntl(writer, fcntl.F_SETFL, flags | os.O_NONBLOCK)
                p = subprocess.Popen([CHECK, *args], cwd=self.dir,
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=writer, stderr=subprocess.PIPE)
                os.close(writer)
                got = b""
                with os.fdopen(reader, "rb", buffering=0) as pipe:
                    # Long enough for the pipe to fill and stay full.
                    time.sleep(0.3)
                    while chunk := pipe.read(16384):
                        got += chunk
                        time.sleep(0.002)
                err = p.stderr.read().decode()
                p.stderr.close()
                self.assertEqual((p.wait(timeout=120), err), (0, ""))
                self.assertEqual(got, expected)

    def test_a_reader_gone_ends_the_check_as_the_page_says(self):
        """As a filter ends, by SIGPIPE (`| head`); where SIGPIPE is
        ignored, the report could not be written."""
        self.write("long.ra", CLEAN * 2000)

        def ignore_sigpipe():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        cases = [(None, -signal.SIGPIPE, ""),
                 (ignore_sigpipe, 2,
                  "tonescript-check: cannot write the report: Broken pipe\n")]
        for preexec_fn, status, message in cases:
            with self.subTest(ignored=preexec_fn is not None):
                p = subprocess.Popen([CHECK, "long.ra"], cwd=self.dir,
                                     env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE,
                                     preexec_fn=preexec_fn)
                self.assertEqual(len(p.stdout.read(10)), 10)
                p.stdout.close()
                err = p.stderr.read().decode()
                p.stderr.close()
                self.assertEqual((p.wait(timeout=120), err), (status, message))
        with open(os.path.join(SOURCE_ROOT, "doc", "tonescript-check.1")) as f:
            page = " ".join(f.read().split())
        self.assertIn("ends the checker by SIGPIPE, as it ends any filter: "
                      "without a word, status 141 in the shell", page)

    def test_a_report_that_fits_the_limit_is_written(self):
        self.write("clean.ra", CLEAN)
        with open(os.path.join(self.dir, "report.txt"), "wb") as redirect:
            status, err = self.run_to(redirect, ["clean.ra"],
                                      file_size_limit(16 << 10))
        self.assertEqual((status, err), (0, ""))


class FileNameTest(CheckTestCase):
    """File names reach the terminal escaped as script bytes are."""

    def check_bytes(self, *args):
        p = subprocess.run([CHECK, *args], cwd=self.dir, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=120)
        return p.returncode, p.stdout, p.stderr

    def test_names_are_escaped(self):
        with open(os.path.join(self.dir.encode(), b"caf\xc3\xa9\x9b.ra"),
                  "wb") as f:
            f.write(WARNED)
        shown = b'"caf\\xC3\\xA9\\x9B.ra"'
        cases = [
            ("a report", [b"caf\xc3\xa9\x9b.ra"], "out", shown + b":1: "),
            ("its warnings", [b"-q", b"caf\xc3\xa9\x9b.ra"], "out",
             shown + b":1:6: warning: "),
            ("its summary", [b"caf\xc3\xa9\x9b.ra"], "out",
             b"\n" + shown + b": lines: 2"),
            ("an unreadable script", [b"x\x9b[2J.ra"], "err",
             b'tonescript-check: "x\\x9B[2J.ra": No such file'),
            ("a name the player cuts", [b"a\x1b[31mb.ra"], "err",
             b'the player reads "a", not "a\\x1B[31mb.ra"'),
        ]
        for what, args, stream, expected in cases:
            with self.subTest(what):
                _, out, err = self.check_bytes(*args)
                text = out if stream == "out" else err
                self.assertIn(expected, text)
                for raw in (b"\x1b", b"\x9b", b"\xc3"):
                    self.assertNotIn(raw, out + err)


class OpenedNameTest(CheckTestCase):
    """The checker reads the file the player reads for a name, and names
    that file, not the name typed, wherever it names the script."""

    def test_the_file_opened_is_the_one_named(self):
        self.write("page.ra", WARNED)
        svg = os.path.join(self.dir, "p.svg")
        cases = [
            ("an error line", ["-q", " missing.ra x"], "err",
             "tonescript-check: missing.ra: No such file"),
            ("a warning line", ["-q", "page.ra x"], "out", "page.ra:1:6: "),
            ("the JSON file", ["--json", "page.ra x"], "out",
             '"file": "page.ra"'),
            ("the picture's warnings", ["--svg", svg, "page.ra x"], "out",
             "page.ra:1:6: "),
        ]
        for what, args, stream, expected in cases:
            with self.subTest(what):
                _, out, err = self.check(*args)
                self.assertIn(expected, out if stream == "out" else err)
                self.assertNotIn("page.ra x:", out)
                self.assertNotIn('"page.ra x"', out)
                self.assertNotIn(" missing.ra x:", err)
        with open(svg) as f:
            self.assertNotIn("page.ra x", f.read())

    def test_a_name_that_starts_with_a_dash_follows_two_dashes(self):
        self.write("-night.ra", WARNED)
        self.assertEqual(self.check("-q", "--", "-night.ra")[0], 1)
        status, _, err = self.check("--svg=-night.svg", "--", "-night.ra")
        self.assertEqual((status, err), (1, ""))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "-night.svg")))


if __name__ == "__main__":
    unittest.main()
