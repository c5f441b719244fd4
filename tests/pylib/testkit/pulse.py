"""The player on a real sound server: a private PulseAudio server with a
null sink, whose monitor is recorded while the player plays through it.

Everything a test or a benchmark of the live output needs is importable
from here, the analyser and the script helpers included."""

import json
import os
import shutil
import subprocess
import threading
import time

from testkit import paths
from testkit.analysis import PLAYER_RATE, Segment, ToneAnalysis
from testkit.processes import NOBODY, stop_process
from testkit.recordings import s16_samples
from testkit.scripts import STOP_FILE, TIMER_HZ, crlf, heard_hz

__all__ = ["RATE", "SINK", "PLAYER", "ordinary_user_unavailable", "PASS_SCRIPT", "PASS_TONES", "ServerUnavailable", "SoundServer",
           "PulseServer",
           "MonitorRecording", "play_and_record", "Segment", "ToneAnalysis",
           "STOP_FILE", "TIMER_HZ", "crlf", "heard_hz", "stop_process",
           "benchmark_server", "RENDER_AHEAD"]

RATE = PLAYER_RATE
SINK = "tst"
# How far before it plays the monitor may place a sample: the null sink
# renders up to its period (parec asks 10 ms) ahead of the clock, and the
# monitor delivers what it rendered at once.  A sound that comes at once
# can read this much before its start.
RENDER_AHEAD = 0.02
PLAYER = paths.PLAYER

# One pass: 200 ms at 440, 100 ms at 880 (a TONE and a WAIT), 10 ms at 660,
# 120 ms at 1000, 30 ms at 523.
PASS_SCRIPT = crlf("TONE 440 20", "TONE 880 5", "WAIT 5", "TONE 660 1",
                   "TONE 1000 12", "TONE 523 3")
PASS_TONES = [(440, 200), (880, 100), (660, 10), (1000, 120), (523, 30)]


class ServerUnavailable(Exception):
    """The sound server cannot run on this machine."""


class SoundServer:
    """What the private servers share: pactl on them, their streams, the
    ALSA route into them.  A server names its folder (`directory`), the
    environment that reaches it (`env`), the socket its clients connect to
    (`socket`) and the process the player talks to (`process`), which a
    test may freeze."""

    def pactl(self, *arguments):
        """Runs pactl on this server; gives what it printed."""
        return subprocess.run(["pactl"] + list(arguments), env=self.env,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, check=True, timeout=10).stdout

    def sink_inputs(self):
        """The streams playing on the server, as pactl's JSON gives them
        ("index", "properties" and the rest), with "sink" the name of the
        sink each plays on, or None for one not yet on a sink (PipeWire
        lists a new stream a moment before it links it)."""
        sinks = {sink["index"]: sink["name"]
                 for sink in json.loads(self.pactl("-f", "json", "list",
                                                   "sinks"))}
        streams = json.loads(self.pactl("-f", "json", "list", "sink-inputs"))
        for stream in streams:
            stream["sink"] = sinks.get(stream["sink"])
        return streams

    def await_answer(self, processes, timeout, name):
        """Waits until pactl gets an answer, while each of `processes` runs;
        raises ServerUnavailable (having stopped the server) otherwise."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for process in processes:
                if process.poll() is not None:
                    self.stop()
                    raise ServerUnavailable(
                        "%s exited with status %d: %s"
                        % (process.args[0], process.returncode,
                           self.log_tail()))
            answer = subprocess.run(["pactl", "info"], env=self.env,
                                    stdin=subprocess.DEVNULL,
                                    capture_output=True)
            if answer.returncode == 0:
                return
            time.sleep(0.05)
        self.stop()
        raise ServerUnavailable("%s did not answer within %d s: %s"
                                % (name, timeout, self.log_tail()))

    def log_tail(self):
        try:
            with open(os.path.join(self.directory, self.log_name)) as f:
                return " | ".join(f.read().splitlines()[-3:])
        except OSError:
            return ""

    def alsa_route(self):
        """The variables that send the player through ALSA into this server
        instead: a private ALSA configuration whose default device is the
        pulse plugin naming this server's socket, and the player's own
        connection to a server pointed at a socket nobody listens on."""
        path = os.path.join(self.directory, "asound.conf")
        socket = "unix:" + self.socket
        with open(path, "w") as f:
            for kind in ("pcm", "ctl"):
                f.write('%s.!default {\n  type pulse\n  server "%s"\n}\n'
                        % (kind, socket))
        return {"ALSA_CONFIG_PATH": path,
                "PULSE_SERVER": "unix:" + os.path.join(self.directory,
                                                       "nobody")}


class PulseServer(SoundServer):
    """A private PulseAudio server with the null sink SINK, its default, and
    a null sink more for each name in `more_sinks`, in its own folder, so
    that nothing is written into the home folder and no other server is
    touched."""

    name = "PulseAudio"
    log_name = "pulseaudio.log"

    def __init__(self, directory, more_sinks=()):
        self.directory = directory
        self.more_sinks = tuple(more_sinks)
        self.socket = os.path.join(directory, "native")
        self.env = dict(os.environ, PULSE_RUNTIME_PATH=directory,
                        XDG_CONFIG_HOME=directory, HOME=directory,
                        PULSE_SINK=SINK)
        self.env.pop("PULSE_SERVER", None)
        self.process = None

    def start(self, timeout=10):
        if shutil.which("pulseaudio") is None or shutil.which("parec") is None:
            raise ServerUnavailable("pulseaudio or parec is not installed")
        log = open(os.path.join(self.directory, self.log_name), "wb")
        modules = []
        for name in (SINK,) + self.more_sinks:
            modules += ["-L", "module-null-sink sink_name=%s rate=%d "
                        "channels=1 norewinds=1" % (name, RATE)]
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--system=false", "--disable-shm=yes"] + modules +
            ["-L", "module-native-protocol-unix"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=log,
            stderr=subprocess.STDOUT)
        log.close()
        self.await_answer([self.process], timeout, "pulseaudio")
        if self.more_sinks:
            self.pactl("set-default-sink", SINK)

    def pids(self):
        """The processes whose work is the server's."""
        return [self.process.pid]

    def stop(self):
        stop_process(self.process)
        self.process = None


class MonitorRecording:
    """parec on the monitor of `sink`, read by a thread that notes when each
    chunk arrives: the arrival times place the samples on the monotonic
    clock."""

    def __init__(self, env, sink=SINK, latency_ms=10):
        self.env = env
        self.sink = sink
        self.latency_ms = latency_ms
        self.process = None
        self.chunks = []  # (monotonic arrival, bytes)
        self.thread = None

    def start(self):
        self.process = subprocess.Popen(
            ["parec", "-d", self.sink + ".monitor", "--rate=%d" % RATE,
             "--channels=1", "--format=s16le",
             "--latency-msec=%d" % self.latency_ms, "--raw"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            data = self.process.stdout.read(4096)
            if not data:
                return
            self.chunks.append((time.monotonic(), data))

    def so_far(self):
        """The samples received so far and the monotonic time of the first
        one: late by the monitor's latency, or early by up to RENDER_AHEAD
        where the sink rendered ahead."""
        chunks = list(self.chunks)
        samples = s16_samples(b"".join(chunk for _, chunk in chunks))
        origin, received = None, 0
        for arrival, chunk in chunks:
            received += len(chunk)
            estimate = arrival - received / 2 / RATE
            origin = estimate if origin is None else min(origin, estimate)
        return samples, origin

    def stop(self):
        """Stops parec; gives what so_far gives then."""
        stop_process(self.process)
        if self.thread is not None:
            self.thread.join(5)
        if self.process is not None:
            self.process.stdout.close()
        return self.so_far()


def benchmark_server(prefix, kind=PulseServer):
    """(a started server of `kind`, its new folder) for a benchmark; where
    no server can run, says why and exits with status 77."""
    import sys
    import tempfile
    directory = tempfile.mkdtemp(prefix=prefix)
    server = kind(directory)
    try:
        server.start()
    except ServerUnavailable as reason:
        print("no %s server: %s" % (kind.name, reason))
        shutil.rmtree(directory, ignore_errors=True)
        sys.exit(77)
    return server, directory


# An ordinary user: the player's threads then run without SCHED_FIFO or a
# raised priority, as for most users.
ORDINARY_UID = NOBODY


def ordinary_user_unavailable():
    """Why the player cannot be run as an ordinary user here, or None."""
    if os.geteuid() != 0:
        return "only root may run a program as another user"
    if shutil.which("setpriv") is None:
        return "setpriv is not installed"
    check = subprocess.run(
        ["setpriv", "--reuid=%d" % ORDINARY_UID, "--regid=%d" % ORDINARY_UID,
         "--clear-groups", "test", "-x", paths.program("tonescript")],
        stdin=subprocess.DEVNULL, capture_output=True)
    if check.returncode != 0:
        return "an ordinary user may not run the built player"
    return None


def as_ordinary_user(directory, server):
    """The command prefix and the environment that let an ordinary user's
    player reach the test's own server: its folder opened to that user (once
    the test's own clients have connected: libpulse closes the folder again
    on each connection of its owner), the socket and cookie named."""
    for root, _, files in os.walk(directory):
        os.chmod(root, 0o777)
        for name in files:
            os.chmod(os.path.join(root, name), 0o666)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
           "HOME": directory, "PULSE_SINK": SINK,
           "PULSE_SERVER": "unix:" + server.socket,
           "PULSE_COOKIE": os.path.join(directory, "pulse", "cookie")}
    prefix = ["setpriv", "--reuid=%d" % ORDINARY_UID,
              "--regid=%d" % ORDINARY_UID, "--clear-groups"]
    return prefix, env


def play_and_record(directory, server, script, seconds, lead_in=0.3,
                    on_started=None, ordinary_user=False, variables=None,
                    program=None, prefix=(), latency_ms=10):
    """Plays `script` through the server's sink for about `seconds`, then
    stops the player with the stop file (which it sees after the current
    line) or, when `seconds` is 0, once `on_started(player)` returns; as an
    ordinary user when `ordinary_user`; with `variables` added to its
    environment; the built player, or `program`, after `prefix`; recorded
    at `latency_ms`.  Gives (samples, time of the first sample, time the
    player was started), times on the monotonic clock."""
    with open(os.path.join(directory, "play.ra"), "wb") as f:
        f.write(script)
    recording = MonitorRecording(server.env, latency_ms=latency_ms)
    recording.start()
    player = None
    try:
        time.sleep(lead_in)
        # The player finds the server itself; a test output named here
        # would take its place.
        env = dict(server.env)
        env.pop("TONESCRIPT_TEST_OUTPUT", None)
        prefix = list(prefix)
        if ordinary_user:
            user, env = as_ordinary_user(directory, server)
            prefix = user + prefix
        env.update(variables or {})
        started = time.monotonic()
        player = subprocess.Popen(prefix + [program or
                                            paths.program("tonescript"),
                                            "play.ra"],
                                  cwd=directory, env=env,
                                  stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        if on_started is not None:
            on_started(player)
        if seconds > 0:
            time.sleep(seconds)
            with open(os.path.join(directory, STOP_FILE), "wb"):
                pass
            player.wait(10)
            os.remove(os.path.join(directory, STOP_FILE))
            time.sleep(0.2)
    finally:
        stop_process(player)
        samples, origin = recording.stop()
    return samples, origin, started
