"""A pseudo-terminal per test for the terminal tests, and a job-control
shell on it that runs one command as a job, the way an interactive shell
does."""

import ctypes
import fcntl
import os
import select
import signal
import subprocess
import termios
import time

from testkit import terminal
from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER
from testkit.processes import POLLING, sleeps_in

ESC = b"\x1b"
CTRL_C = b"\x03"
CTRL_Z = b"\x1a"
# What the player writes on its terminal at the break key.
BREAK_MARK = b"^C\r\n"
PR_SET_CHILD_SUBREAPER = 36


def normalized(settings):
    """Settings to compare: termios gives VMIN and VTIME as numbers, not
    bytes, while ICANON is off."""
    cc = [c if isinstance(c, bytes) else bytes([c]) for c in settings[6]]
    return settings[:6] + [cc]


class TerminalRig(PlayerTestCase):
    """A fresh pseudo-terminal per test, which passes on exactly what the
    player writes; `before` holds its settings."""

    def setUp(self):
        super().setUp()
        self.master, self.slave = terminal.open_terminal(
            translate_newlines=False)
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.before = self.settings()
        self.output = b""
        self.env["TONESCRIPT"] = PLAYER

    def settings(self):
        return normalized(termios.tcgetattr(self.slave))

    def assert_restored(self):
        self.assertEqual(self.settings(), self.before)

    def wait_for(self, condition, what, timeout=5.0):
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end:
                self.fail(what)
            time.sleep(0.01)

    def wait_for_key_mode(self, timeout=5.0):
        """The terminal's local modes once it reads single keys."""
        lflag = terminal.wait_for_key_mode(self.slave, timeout)
        if lflag is None:
            self.fail("the terminal never left canonical mode")
        return lflag

    def wait_until_restored(self, what="the settings never came back"):
        self.wait_for(lambda: self.settings() == self.before, what)

    def start_on_terminal(self, *args, prepare=None,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE):
        """The player as the leader of a session whose controlling terminal
        is the pseudo-terminal; standard input is not it.  `prepare` runs
        in the child first."""
        take_terminal = terminal.controlled_by(self.slave)

        def prepare_and_take_terminal():
            if prepare is not None:
                prepare()
            take_terminal()

        return self.start(*args, stdin=stdin, stdout=stdout,
                          preexec_fn=prepare_and_take_terminal)

    def type(self, keys):
        os.write(self.master, keys)

    def unread_input(self):
        """How many typed bytes wait in the terminal for a reader."""
        count = fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0\0\0\0")
        return int.from_bytes(count, "little")

    def read_terminal(self, quiet=0.2):
        """All that has reached the terminal so far."""
        self.output += terminal.read_output(self.master, quiet)
        return self.output

    def wait_until_polling(self, pid, timeout=5.0):
        """Waits until process `pid` sleeps in the wait that watches the
        keys."""
        self.wait_for(lambda: sleeps_in(pid, POLLING),
                      "the player never began a wait", timeout)


class JobShell:
    """A job-control shell in a forked child: the leader of a session on
    the test's terminal that runs `argv` in the scratch folder as a job in
    a process group of its own, started in the foreground or in the
    background, and takes the terminal back when the job stops or ends.
    The job's standard input is the terminal (or /dev/null without
    `stdin_is_terminal`); its output goes to the file "out".

    Commands (`send`): b"f" gives the job the foreground and continues it,
    b"b" continues it in the background.  Events (`expect`): "started PID",
    "stopped SIG", "job CODE" at the job's end and, as a `subreaper` of
    what the job leaves behind, "ended PID CODE" for each such process."""

    def __init__(self, test, argv, foreground=True, subreaper=False,
                 stdin_is_terminal=True):
        self.test = test
        commands_read, self.commands = os.pipe()
        self.events, events_write = os.pipe()
        self.pending = b""
        self.shell = os.fork()
        if self.shell == 0:
            status = 1
            try:
                os.close(self.commands)
                os.close(self.events)
                self._run(argv, commands_read, events_write, foreground,
                          subreaper, stdin_is_terminal)
                status = 0
            finally:
                os._exit(status)
        os.close(commands_read)
        os.close(events_write)
        self.closed = False
        self.job = None
        test.addCleanup(self.close)
        self.job = int(self.expect("started"))

    def _run(self, argv, commands, events, foreground, subreaper,
             stdin_is_terminal):
        tty = self.test.slave
        terminal.controlled_by(tty)()
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        if subreaper:
            ctypes.CDLL(None, use_errno=True).prctl(
                PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        job = os.fork()
        if job == 0:
            self._exec_job(argv, tty, foreground, stdin_is_terminal)
        try:
            os.setpgid(job, job)
        except PermissionError:
            pass  # the job ran exec first, after its own setpgid
        if foreground:
            os.tcsetpgrp(tty, job)
        os.write(events, b"started %d\n" % job)
        job_alive = True
        while True:
            if select.select([commands], [], [], 0.02)[0]:
                command = os.read(commands, 1)
                if command == b"f":
                    os.tcsetpgrp(tty, job)
                if command in (b"f", b"b"):
                    os.killpg(job, signal.SIGCONT)
                if command == b"":
                    return
            try:
                pid, status = os.waitpid(-1, os.WNOHANG | os.WUNTRACED)
            except ChildProcessError:
                return
            if pid == 0:
                continue
            if pid == job and os.WIFSTOPPED(status):
                os.tcsetpgrp(tty, os.getpgrp())
                os.write(events, b"stopped %d\n" % os.WSTOPSIG(status))
                continue
            code = os.waitstatus_to_exitcode(status)
            if pid == job and job_alive:
                job_alive = False
                os.tcsetpgrp(tty, os.getpgrp())
                os.write(events, b"job %d\n" % code)
            else:
                os.write(events, b"ended %d %d\n" % (pid, code))

    def _exec_job(self, argv, tty, foreground, stdin_is_terminal):
        try:
            os.setpgid(0, 0)
            if foreground:
                os.tcsetpgrp(tty, os.getpid())
            for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGINT):
                signal.signal(sig, signal.SIG_DFL)
            os.chdir(self.test.dir)
            keys = tty if stdin_is_terminal else os.open(os.devnull,
                                                         os.O_RDONLY)
            out = os.open("out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC,
                          0o644)
            os.dup2(keys, 0)
            os.dup2(out, 1)
            os.dup2(out, 2)
            os.execve(argv[0], argv, self.test.env)
        finally:
            os._exit(127)

    def send(self, command):
        os.write(self.commands, command)

    def expect(self, kind, timeout=5.0):
        """The next event, which must be of `kind`; gives its argument."""
        line = self._next_line(timeout)
        self.test.assertIsNotNone(line, "no event, %s expected" % kind)
        got, _, argument = line.decode().partition(" ")
        self.test.assertEqual(got, kind, line)
        return argument

    def assert_no_event(self, seconds):
        line = self._next_line(seconds)
        self.test.assertIsNone(line, "the job changed state")

    def _next_line(self, timeout):
        end = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.events], [], [], left)[0]:
                return None
            data = os.read(self.events, 256)
            if not data:
                return None
            self.pending += data
        line, _, self.pending = self.pending.partition(b"\n")
        return line

    def output(self):
        """What the job wrote to its standard output and error."""
        with open(self.test.path("out"), "rb") as f:
            return f.read()

    def close(self):
        """Kills the job's process group and the shell; once only."""
        if self.closed:
            return
        self.closed = True
        # Everything the job started is in its process group.
        try:
            if self.job is not None:
                os.killpg(self.job, signal.SIGKILL)
        except OSError:
            pass
        os.close(self.commands)
        os.close(self.events)
        try:
            os.kill(self.shell, signal.SIGKILL)
        except OSError:
            pass
        os.waitpid(self.shell, 0)
