"""The player on PipeWire, the desktop's sound server, through its
PulseAudio service: a private session bus, PipeWire, WirePlumber and
pipewire-pulse in a folder of their own, with the null sink SINK (and
`more_sinks`), whose monitor is recorded as on the PulseAudio server
(testkit.pulse).  The player finds it as it finds any PulseAudio server."""

import os
import shutil
import subprocess
import time

from testkit.processes import stop_process
from testkit.pulse import RATE, SINK, ServerUnavailable, SoundServer

PROGRAMS = ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse",
            "pactl", "parec")

# A session bus of its own, in the folder: WirePlumber and PipeWire's
# modules talk on it, and nothing reaches the machine's own.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# WirePlumber looks for no device of the machine's (cards, cameras,
# Bluetooth): the null sinks are the only ones.
NO_DEVICES = """alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
"""
NO_BLUETOOTH = "bluez_monitor.enabled = false\n"


# The service says in its log when a stream it plays ran dry (at info
# level): a cycle heard silent without that was lost in the graph.
SERVICE_LOG_LEVELS = "2,mod.protocol-pulse:3"
UNDERFLOW = "UNDERFLOW"


class PipeWireServer(SoundServer):
    """PipeWire with WirePlumber and its PulseAudio service, each a process
    of this test's, stopped by its PID; `process` is the PulseAudio
    service, which the player talks to."""

    name = "PipeWire"
    log_name = "pipewire.log"

    def __init__(self, directory, more_sinks=()):
        self.directory = directory
        self.more_sinks = tuple(more_sinks)
        runtime = os.path.join(directory, "run")
        self.socket = os.path.join(runtime, "pulse", "native")
        self.server_env = dict(
            os.environ, XDG_RUNTIME_DIR=runtime, PIPEWIRE_RUNTIME_DIR=runtime,
            PULSE_RUNTIME_PATH=os.path.join(runtime, "pulse"),
            XDG_CONFIG_HOME=os.path.join(directory, "config"),
            XDG_STATE_HOME=os.path.join(directory, "state"),
            HOME=directory)
        for name in ("PULSE_SERVER", "PIPEWIRE_REMOTE", "DISPLAY",
                     "WAYLAND_DISPLAY", "PIPEWIRE_LATENCY"):
            self.server_env.pop(name, None)
        self.env = dict(self.server_env, PULSE_SINK=SINK,
                        PULSE_SERVER="unix:" + self.socket)
        self.processes = []
        self.process = None

    def write_config(self):
        config = self.server_env["XDG_CONFIG_HOME"]
        for folder, name, text in (
                ("wireplumber/main.lua.d", "60-private.lua", NO_DEVICES),
                ("wireplumber/bluetooth.lua.d", "60-private.lua",
                 NO_BLUETOOTH)):
            os.makedirs(os.path.join(config, folder), exist_ok=True)
            with open(os.path.join(config, folder, name), "w") as f:
                f.write(text)
        for name in ("run", "state"):
            os.makedirs(os.path.join(self.directory, name), mode=0o700,
                        exist_ok=True)
        path = os.path.join(self.directory, "bus.conf")
        with open(path, "w") as f:
            f.write(BUS_CONFIG % self.directory)
        return path

    def spawn(self, command, log, env=None):
        process = subprocess.Popen(command, env=env or self.server_env,
                                   stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_bus(self, config):
        bus = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork",
             "--print-address=1"], env=self.server_env,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.processes.append(bus)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            self.stop()
            raise ServerUnavailable("dbus-daemon gave no address")
        self.server_env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start(self, timeout=10):
        missing = [p for p in PROGRAMS if shutil.which(p) is None]
        if missing:
            raise ServerUnavailable("not installed: %s" % " ".join(missing))
        try:
            self.start_bus(self.write_config())
            with open(os.path.join(self.directory, self.log_name),
                      "ab") as log:
                pipewire = self.spawn(["pipewire"], log)
                self.await_socket(pipewire, timeout)
                self.spawn(["wireplumber"], log)
                self.process = self.spawn(
                    ["pipewire-pulse"], log,
                    dict(self.server_env, PIPEWIRE_DEBUG=SERVICE_LOG_LEVELS))
            self.await_answer(self.processes, timeout, "pipewire-pulse")
            for name in (SINK,) + self.more_sinks:
                self.pactl("load-module", "module-null-sink",
                           "sink_name=" + name, "rate=%d" % RATE,
                           "channels=1")
            self.await_sinks(timeout)
            self.await_default_sink(timeout)
        except (OSError, subprocess.SubprocessError):
            self.stop()
            raise

    def await_socket(self, pipewire, timeout):
        """Waits until PipeWire listens on its socket: WirePlumber started
        before that gives up at once ("Host is down")."""
        socket = os.path.join(self.server_env["PIPEWIRE_RUNTIME_DIR"],
                              "pipewire-0")
        deadline = time.monotonic() + timeout
        while not os.path.exists(socket):
            if pipewire.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise ServerUnavailable("PipeWire never listened")
            time.sleep(0.01)

    def await_sinks(self, timeout):
        """Waits until the service lists every null sink: it makes each
        a moment after it has said the module is loaded."""
        wanted = {SINK} | set(self.more_sinks)
        deadline = time.monotonic() + timeout
        while not wanted <= {line.split("\t")[1] for line in self.pactl(
                "list", "short", "sinks").splitlines() if "\t" in line}:
            if time.monotonic() > deadline:
                self.stop()
                raise ServerUnavailable("the null sinks never came")
            time.sleep(0.02)

    def await_default_sink(self, timeout):
        """Makes SINK the default once the service can: it keeps the
        default in WirePlumber's metadata, which comes a moment after the
        service answers (until then it refuses the change)."""
        deadline = time.monotonic() + timeout
        while subprocess.run(["pactl", "set-default-sink", SINK],
                             env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True,
                             timeout=10).returncode != 0 or \
                self.pactl("get-default-sink").strip() != SINK:
            if time.monotonic() > deadline:
                self.stop()
                raise ServerUnavailable("the default sink could not be set")
            time.sleep(0.02)

    def underflows(self):
        """The lines of the service's log where a stream ran dry."""
        try:
            with open(os.path.join(self.directory, self.log_name),
                      errors="replace") as f:
                return [line.strip() for line in f if UNDERFLOW in line]
        except OSError:
            return []

    def pids(self):
        """The processes whose work is the server's: PipeWire, WirePlumber
        and the PulseAudio service (the session bus idles)."""
        return [p.pid for p in self.processes[1:]]

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []
        self.process = None
