"""One run of DOSBox on a scratch folder mounted as C:, with a batch file
that runs TONESCR.COM and records its return code in RC.TXT, and the small
DOS programs the tests run beside it.

DOSBox itself always exits 0, so the batch file writes the program's return
code with a descending chain of IF ERRORLEVEL tests.  Standard output is
redirected inside DOS into OUT.TXT.  Every DOSBox is started under
`timeout` in a session of its own and killed with it at the end."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from testkit import paths
from testkit.processes import holds_open
from testkit.scripts import crlf

PROGRAM = paths.DOS_PLAYER
# The helper programs, assembled from their sources with the same toolchain
# as the player.
HELPER_SOURCES = {"BRKKEY.COM": "break_key.S", "SCRDUMP.COM": "screen_dump.S",
                  "NEARMID.COM": "near_midnight.S"}
# Emulated time runs at a fixed rate, so every run counts the same loops.
CYCLES = 20000
# TONESCR.COM's refusals of a machine it cannot run on: the status and the
# messages.
NOT_RUNNABLE = 254
NEEDS_386 = b"TONESCR needs a 386 or later.\r\n"
NEEDS_DOS_3 = b"TONESCR needs DOS 3.0 or later.\r\n"


def dosbox_missing():
    """Why DOSBox cannot run here, or None."""
    if shutil.which("dosbox") is None:
        return "dosbox is not installed (apt-get install dosbox)"
    if not os.path.exists(PROGRAM):
        return "%s has not been built" % PROGRAM
    return None


def return_code_chain():
    """Batch lines that write the return code into RC.TXT."""
    lines = ["IF ERRORLEVEL %d GOTO E%d" % (n, n) for n in range(255, -1, -1)]
    lines.append("GOTO DONE")
    for n in range(255, -1, -1):
        lines += [":E%d" % n, "ECHO %d> RC.TXT" % n, "GOTO DONE"]
    lines.append(":DONE")
    return lines


def config(drive, captures, autoexec, cycles=CYCLES):
    return "\n".join([
        "[sdl]", "output=surface",
        "[dosbox]", "captures=%s" % captures,
        "[cpu]", "core=normal", "cycles=fixed %d" % cycles,
        "[speaker]", "pcspeaker=true",
        "[autoexec]", "mount c \"%s\"" % drive, "c:", *autoexec, "exit", ""])


class Session:
    """A scratch C: drive and the DOSBox that runs one batch file on it."""

    def __init__(self, display=None, cycles=CYCLES):
        self.root = tempfile.mkdtemp(prefix="tonescript-dos-")
        self.drive = os.path.join(self.root, "c")
        self.captures = os.path.join(self.root, "captures")
        os.mkdir(self.drive)
        os.mkdir(self.captures)
        shutil.copy(PROGRAM, os.path.join(self.drive, "TONESCR.COM"))
        self.display = display
        self.cycles = cycles
        self.process = None

    def close(self):
        self.kill()
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        """The host path of a DOS name; DOSBox sees host files whose names
        are upper case at once."""
        return os.path.join(self.drive, name.upper().replace("\\", "/"))

    def write_batch(self, lines):
        with open(self.path("RUN.BAT"), "wb") as f:
            f.write(crlf(*lines))

    def start(self, limit):
        """Starts DOSBox on RUN.BAT; it ends by itself after `limit`
        seconds at the latest."""
        conf = os.path.join(self.root, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(config(self.drive, self.captures, ["CALL RUN.BAT"],
                           self.cycles))
        env = dict(os.environ, HOME=self.root, SDL_AUDIODRIVER="dummy")
        if self.display is None:
            env["SDL_VIDEODRIVER"] = "dummy"
        else:
            env["DISPLAY"] = self.display
        self.process = subprocess.Popen(
            ["timeout", "-k", "2", str(limit), "dosbox", "-conf", conf,
             "-noconsole"],
            cwd=self.root, env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)

    def dosbox_pid(self):
        """The pid of DOSBox, the child of `timeout`, or None."""
        pid = self.process.pid
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = f.read().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_until(self, condition, limit):
        """Polls `condition` until it holds; False when DOSBox ended or
        `limit` seconds passed first."""
        end = time.monotonic() + limit
        while time.monotonic() < end and self.running():
            if condition():
                return True
            time.sleep(0.01)
        return condition()

    def wait_until_open(self, name, limit=20):
        """Waits until the program holds the file `name` open."""
        path = self.path(name)
        return self.wait_until(
            lambda: (self.dosbox_pid() is not None
                     and holds_open(self.dosbox_pid(), path)),
            limit)

    def finish(self, limit=30):
        """Waits for DOSBox to end; gives (return code or None, output)."""
        try:
            self.process.wait(limit)
        except subprocess.TimeoutExpired:
            self.kill()
        return self.result()

    def result(self):
        try:
            with open(self.path("RC.TXT"), "rb") as f:
                status = int(f.read().strip())
        except (OSError, ValueError):
            status = None
        try:
            with open(self.path("OUT.TXT"), "rb") as f:
                output = f.read()
        except OSError:
            output = None
        return status, output

    def kill(self):
        if self.process is None or self.process.poll() is not None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def player_command(args):
    """The batch line that runs the player with the case's arguments."""
    tail = " ".join(args).replace("/", "\\")
    return "TONESCR.COM %s > OUT.TXT" % tail if tail else \
        "TONESCR.COM > OUT.TXT"


def build_helper(name, directory):
    """Assembles the helper program `name` into `directory`."""
    source = os.path.join(paths.TESTS, "dos", HELPER_SOURCES[name])
    with tempfile.TemporaryDirectory() as scratch:
        obj = os.path.join(scratch, "helper.o")
        subprocess.run(["gcc", "-m16", "-c", source, "-o", obj], check=True,
                       timeout=60)
        subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100",
                        "--oformat", "binary", "-o",
                        os.path.join(directory, name), obj],
                       check=True, timeout=60)
