"""The player brought into each phase of its life on a private PulseAudio
server (testkit.pulse), for a break to come there: the start-up, the first
buffer, the wait for the last sound after a stop file (the server
healthy, frozen or killed; through ALSA's route into it too), and the
server gone and back.  A break is a signal sent
by another process or Ctrl-C typed on the player's terminal.

Where the player is is read from /proc, never guessed from the time: its
main thread waits for the first output in a futex, waits out a line in
ppoll and waits for the last sound in short sleeps."""

import os
import random
import signal
import subprocess
import time

from testkit import pulse as tp
from testkit import terminal
from testkit.processes import stop_process, system_shows_waits

CTRL_C = b"\x03"
CTRL_Z = b"\x1a"

# Where the main thread sleeps, by a part of the kernel function's name.
WAITS_FOR_OUTPUT = "futex"
WAITS_OUT_A_LINE = "poll"
WAITS_FOR_THE_SOUND = "nanosleep"

# A line far longer than any test waits: a break that does not wake the
# line's wait is a hang.
ONE_MINUTE = tp.crlf("TONE 440 6000")
# Lines of 10 ms: the stop file and the break key are acted on within one.
SHORT_LINES = tp.crlf("TONE 440 1", "TONE 880 1")


def main_thread_wait(pid):
    """The kernel function the main thread of `pid` sleeps in ("" while it
    runs or once it is gone)."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            name = f.read().strip()
    except OSError:
        return ""
    return "" if name == "0" else name


def main_thread_sleeps(pid):
    """How many times the main thread of `pid` has gone to sleep: its
    voluntary context switches, also readable while it is a zombie."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise RuntimeError("no voluntary_ctxt_switches in /proc/%d/status" % pid)


def unseen_reason():
    """Why the phases cannot be seen on this system, or None."""
    if not system_shows_waits():
        return "this system hides where a process sleeps (/proc/PID/wchan)"
    return None


class PhaseUnreached(Exception):
    """The player ended or never came to the phase."""


class Player:
    """The player in `directory`, playing `script` through `server`
    (through ALSA's route into it with `through_alsa`), the leader of a
    session of its own with standard input /dev/null: on a fresh
    pseudo-terminal, its controlling terminal, with `on_terminal`, else
    without a terminal, as a launcher starts it (a player with a terminal
    also wakes to watch it)."""

    def __init__(self, server, directory, script, through_alsa=False,
                 on_terminal=True):
        with open(os.path.join(directory, "play.ra"), "wb") as f:
            f.write(script)
        self.directory = directory
        self.master, self.slave = (terminal.open_terminal() if on_terminal
                                   else (None, None))
        env = dict(server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        if through_alsa:
            env.update(server.alsa_route())
        take_terminal = terminal.controlled_by(self.slave)

        def prepare():
            # Run from a shell's background (`&` without job control),
            # this program was started with SIGINT and SIGQUIT ignored,
            # which the player would keep, as under nohup.
            for number in (signal.SIGINT, signal.SIGQUIT):
                signal.signal(number, signal.SIG_DFL)
            take_terminal()

        self.process = subprocess.Popen(
            [tp.PLAYER, "play.ra"], cwd=directory, env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, preexec_fn=prepare)
        self.pid = self.process.pid
        self.sleeps_before = None
        self.sent = None

    def wait_until_in(self, wait, timeout=5.0):
        """Until the main thread sleeps in `wait`."""
        end = time.monotonic() + timeout
        while wait not in main_thread_wait(self.pid):
            if self.process.poll() is not None:
                raise PhaseUnreached("the player ended with status %d" %
                                     self.process.returncode)
            if time.monotonic() > end:
                raise PhaseUnreached("the player never slept in %s" % wait)
            time.sleep(0.0001)

    def request_stop(self):
        open(os.path.join(self.directory, tp.STOP_FILE), "wb").close()

    def send(self, how):
        """Sends the break `how` (a signal number, or bytes typed on the
        terminal, for a player on one); notes when and how often the main
        thread had slept."""
        self.sleeps_before = main_thread_sleeps(self.pid)
        self.sent = time.monotonic()
        if isinstance(how, bytes):
            os.write(self.master, how)
        else:
            os.kill(self.pid, how)

    def wait_for_end(self, timeout=5.0):
        """(exit status, ms from the break to the end, times the main
        thread went to sleep after the break).  The status is None when
        the player has not ended within `timeout` seconds (a hang)."""
        end = time.monotonic() + timeout
        while True:
            ended = os.waitid(os.P_PID, self.pid,
                              os.WEXITED | os.WNOHANG | os.WNOWAIT)
            if ended is not None:
                break
            if time.monotonic() > end:
                return None, None, None
            time.sleep(0.0002)
        ms = (time.monotonic() - self.sent) * 1000
        sleeps = main_thread_sleeps(self.pid) - self.sleeps_before
        self.process.wait()
        return self.process.returncode, ms, sleeps

    def error_output(self):
        """What the player wrote on its standard error, once it ended."""
        return self.process.stderr.read()

    def close(self):
        stop_process(self.process)
        if self.process.stderr is not None:
            self.process.stderr.close()
        for fd in (self.master, self.slave):
            if fd is not None:
                os.close(fd)
        stop_file = os.path.join(self.directory, tp.STOP_FILE)
        if os.path.exists(stop_file):
            os.remove(stop_file)


class Break:
    """A break: `how` is a signal number, or bytes typed on the terminal.
    A system break (`ends_a_wait`) ends the player at once, also in the
    middle of a line's wait; the break key is acted on after the current
    line, as on a PC."""

    def __init__(self, name, how, ends_a_wait):
        self.name = name
        self.how = how
        self.ends_a_wait = ends_a_wait

    def typed(self):
        return isinstance(self.how, bytes)


class Phase:
    """One phase: `enter(server, directory, a_break)` starts a Player and
    brings it there.  `stops`: the phase comes after a stop file, on short
    lines.  `through_alsa`: the player plays through ALSA's route into
    the server.  `frozen_at_start`: the server is stopped before the
    player starts.  The phase may leave the server stopped, or dead (`kills`),
    for `leave` to put right."""

    def __init__(self, name, enter, stops=False, through_alsa=False,
                 frozen_at_start=False, kills=False, soon_after_exec=False):
        self.name = name
        self._enter = enter
        self.stops = stops
        self.through_alsa = through_alsa
        self.frozen_at_start = frozen_at_start
        self.kills = kills
        # Reached by the time after exec alone, which a sanitized build's
        # runtime takes up (paths.SANITIZED).
        self.soon_after_exec = soon_after_exec

    def script(self, a_break):
        """Short lines where a stop file must be seen soon or the break
        waits for the line's end; else one line of a minute, which a
        system break must cut short."""
        if self.stops or not a_break.ends_a_wait:
            return SHORT_LINES
        return ONE_MINUTE

    def enter(self, server, directory, a_break):
        if self.frozen_at_start:
            os.kill(server.process.pid, signal.SIGSTOP)
        player = Player(server, directory, self.script(a_break),
                        self.through_alsa, on_terminal=a_break.typed())
        try:
            self._enter(player, server)
        except BaseException:
            self.leave(server)
            player.close()
            raise
        return player

    def leave(self, server):
        """Puts the server back as it was before `enter`."""
        if server.process is not None and server.process.poll() is None:
            os.kill(server.process.pid, signal.SIGCONT)
        if self.kills:
            if server.process is not None:
                server.process.wait(10)
            server.start()
        # Answering, it has taken the connections that waited while it was
        # stopped: they would fill its queue for the next player.
        server.pactl("info")


def kill_server(server):
    server.process.kill()
    server.process.wait(10)


def _start_up(player, server):
    # Past the handlers (in place about 1 ms after exec), in the few
    # milliseconds before the first output opens.
    time.sleep(random.uniform(0.001, 0.006))


def _wait_for_output(player, server):
    player.wait_until_in(WAITS_FOR_OUTPUT)


def _first_buffer(player, server):
    # The first line's wait has begun while the stream takes its first
    # buffer and sounds it.
    player.wait_until_in(WAITS_OUT_A_LINE)
    time.sleep(random.uniform(0, 0.015))


def _playing(player):
    player.wait_until_in(WAITS_OUT_A_LINE)
    time.sleep(0.3)


def _drain(player, server):
    _playing(player)
    player.request_stop()
    player.wait_until_in(WAITS_FOR_THE_SOUND)


def _drain_frozen(player, server):
    _playing(player)
    os.kill(server.process.pid, signal.SIGSTOP)
    player.request_stop()
    player.wait_until_in(WAITS_FOR_THE_SOUND)


def _drain_killed(player, server):
    _drain(player, server)
    # Sent on its heels, the break comes before the player can notice.
    server.process.kill()


def _server_gone(player, server):
    _playing(player)
    kill_server(server)
    time.sleep(random.uniform(0.05, 0.3))


def _reconnect(player, server):
    _playing(player)
    kill_server(server)
    server.start()
    # The output's thread tries again every 300 ms; a try may take 400.
    time.sleep(random.uniform(0, 0.4))


PHASES = [
    Phase("start-up, 1-6 ms after exec", _start_up, soon_after_exec=True),
    Phase("start-up, server frozen", _wait_for_output,
          frozen_at_start=True),
    Phase("start-up through ALSA, server frozen", _wait_for_output,
          through_alsa=True, frozen_at_start=True),
    Phase("first buffer", _first_buffer),
    Phase("drain after a stop, server healthy", _drain, stops=True),
    Phase("drain after a stop, server frozen", _drain_frozen, stops=True),
    Phase("drain after a stop, server killed", _drain_killed, stops=True,
          kills=True),
    # ALSA's route cannot take back what it was given: the wait is for
    # the device's next period and its latency, and with the server frozen
    # for as long as the player waits at most.
    Phase("drain after a stop through ALSA, server healthy", _drain,
          stops=True, through_alsa=True),
    Phase("drain after a stop through ALSA, server frozen", _drain_frozen,
          stops=True, through_alsa=True),
    Phase("server killed, player retrying", _server_gone, kills=True),
    Phase("reconnect: server restarted", _reconnect),
    Phase("reconnect through ALSA", _reconnect, through_alsa=True),
]

BREAKS = [
    Break("SIGTERM", signal.SIGTERM, True),
    Break("SIGHUP", signal.SIGHUP, True),
    Break("SIGQUIT", signal.SIGQUIT, True),
    # Breaks too, as every signal whose default ends a process; SIGPIPE
    # counts when another process sends it.
    Break("SIGUSR1", signal.SIGUSR1, True),
    Break("SIGPIPE sent", signal.SIGPIPE, True),
    Break("SIGINT", signal.SIGINT, False),
    Break("Ctrl-C typed", CTRL_C, False),
]
