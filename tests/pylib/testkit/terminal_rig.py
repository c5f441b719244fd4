"""A pseudo-terminal for the terminal tests, and a login shell on it that
runs one command as its foreground job, the way an interactive shell with
job control does."""

import ctypes
import errno
import fcntl
import os
import select
import signal
import subprocess
import termios
import time

from testkit.cases import PlayerTestCase
from testkit.paths import PLAYER
from testkit.terminal import LFLAG, open_terminal

ESC = b"\x1b"


def in_syscall(pid):
    """The number of the system call the main thread is in, or None."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return int(f.read().split(" ")[0])
    except (OSError, ValueError):
        return None


def normalized(settings):
    """Settings to compare: termios gives VMIN and VTIME as numbers, not
    bytes, while ICANON is off."""
    cc = [c if isinstance(c, bytes) else bytes([c]) for c in settings[6]]
    return settings[:6] + [cc]


class TerminalRig(PlayerTestCase):
    """A fresh pseudo-terminal per test; `before` holds its settings."""

    def setUp(self):
        super().setUp()
        # What is read from the master is exactly what was written.
        self.master, self.slave = open_terminal(translate_newlines=False)
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.before = self.settings()
        self.output = b""
        self.env["TONESCRIPT"] = PLAYER

    def settings(self):
        return normalized(termios.tcgetattr(self.slave))

    def in_key_mode(self):
        return not termios.tcgetattr(self.slave)[LFLAG] & termios.ICANON

    def wait_for(self, condition, what, timeout=5.0):
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end:
                self.fail(what)
            time.sleep(0.01)

    def wait_for_key_mode(self):
        self.wait_for(self.in_key_mode, "the terminal never left canonical mode")

    def wait_until_restored(self, what="the settings never came back"):
        self.wait_for(lambda: self.settings() == self.before, what)

    def start_on_terminal(self, *args, prepare=None, **kwargs):
        """The player as the leader of a session on the terminal;
        `prepare` runs in the child first."""
        slave = self.slave

        def take_terminal():
            if prepare is not None:
                prepare()
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        p = subprocess.Popen([PLAYER, *args], cwd=self.dir, env=self.env,
                             stdin=subprocess.DEVNULL,
                             stdout=kwargs.pop("stdout", subprocess.PIPE),
                             stderr=subprocess.PIPE, preexec_fn=take_terminal,
                             **kwargs)
        self.processes.append(p)
        return p

    def type(self, keys):
        os.write(self.master, keys)

    def unread_input(self):
        """How many typed bytes wait in the terminal for a reader."""
        count = fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0\0\0\0")
        return int.from_bytes(count, "little")

    def read_terminal(self, seconds=0.2):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return self.output
            try:
                self.output += os.read(self.master, 4096)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                return self.output

    def wait_until_sleeping(self, pid, timeout=5.0):
        self.wait_for(lambda: in_syscall(pid) == 271,  # ppoll on x86-64
                      "the player never began a wait", timeout)


class LoginShell:
    """A forked session leader on the test's terminal.  It runs `argv` in
    the scratch folder as a job in a process group of its own with the
    terminal's foreground, takes the terminal back when the job stops or
    ends, and reaps every process the job leaves behind (it is their
    subreaper).  Events: "stopped SIG", "job CODE", "ended PID CODE"."""

    def __init__(self, test, argv):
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
                self._run(argv, commands_read, events_write)
                status = 0
            finally:
                os._exit(status)
        os.close(commands_read)
        os.close(events_write)
        self.closed = False
        self.job = None
        test.addCleanup(self.close)
        self.job = int(self.expect("started"))

    def _run(self, argv, commands, events):
        tty = self.test.slave
        os.setsid()
        fcntl.ioctl(tty, termios.TIOCSCTTY, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # subreaper
        job = os.fork()
        if job == 0:
            try:
                os.setpgid(0, 0)
                os.tcsetpgrp(tty, os.getpid())
                for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGINT):
                    signal.signal(sig, signal.SIG_DFL)
                os.chdir(self.test.dir)
                null = os.open(os.devnull, os.O_RDWR)
                os.dup2(tty, 0)
                os.dup2(null, 1)
                os.dup2(null, 2)
                os.execve(argv[0], argv, self.test.env)
            finally:
                os._exit(127)
        os.setpgid(job, job)
        os.tcsetpgrp(tty, job)
        os.write(events, b"started %d\n" % job)
        job_alive = True
        while True:
            if select.select([commands], [], [], 0.02)[0]:
                command = os.read(commands, 1)
                if command == b"f":
                    os.tcsetpgrp(tty, job)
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

    def send(self, command):
        os.write(self.commands, command)

    def expect(self, kind, timeout=5.0):
        """The next event, which must be of `kind`; gives its argument."""
        line = self._next_line(timeout)
        self.test.assertIsNotNone(line, "no event, %s expected" % kind)
        got, _, argument = line.decode().partition(" ")
        self.test.assertEqual(got, kind, line)
        return argument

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
