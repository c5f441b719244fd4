"""A system's realtime service of the tests' own: a private system bus (a
dbus-daemon on a socket in the test's folder, which the player finds in
DBUS_SYSTEM_BUS_ADDRESS), the authority the service asks (polkitd) and
RealtimeKit itself, as a desktop runs them.  The authority lets root's
processes have what they ask, so root without CAP_SYS_NICE stands for an
ordinary user of a desktop session here."""

import os
import shutil
import subprocess
import time

from testkit.processes import stop_process

BUS_NAME = "org.freedesktop.DBus"
SERVICE = "org.freedesktop.RealtimeKit1"
AUTHORITY = "org.freedesktop.PolicyKit1"

REALTIME_KIT = "/usr/libexec/rtkit-daemon"
AUTHORITIES = ("/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd")

# Everyone may own and call every name: the bus is the test's alone.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

# How long a server may take to come up on a busy machine.
START_SECONDS = 10


class ServiceUnavailable(Exception):
    pass


def _authority():
    return next((path for path in AUTHORITIES if os.access(path, os.X_OK)),
                None)


def unavailable():
    """Why the service cannot run here, or None."""
    if os.geteuid() != 0:
        return "the realtime service runs as root"
    for tool in ("dbus-daemon", "dbus-send"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    if not os.access(REALTIME_KIT, os.X_OK):
        return "RealtimeKit (rtkit) is not installed"
    if _authority() is None:
        return "polkitd is not installed"
    return None


class RealtimeService:
    """The bus, the authority and the service, started in `directory` and
    stopped by their PIDs."""

    def __init__(self, directory):
        self.directory = directory
        self.socket = os.path.join(directory, "system_bus_socket")
        self.address = "unix:path=" + self.socket
        self.log = os.path.join(directory, "rtkit.log")
        self.processes = []

    def start(self, service=True):
        """Starts the bus, and the authority and the service on it unless
        `service` is false (a desktop whose service has stopped)."""
        reason = unavailable()
        if reason:
            raise ServiceUnavailable(reason)
        # The authority and the service reach the bus as users of their
        # own.
        os.chmod(self.directory, 0o711)
        config = os.path.join(self.directory, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG % self.socket)
        self._start(["dbus-daemon", "--nofork", "--config-file=" + config],
                    "bus.log", lambda: os.path.exists(self.socket))
        if not service:
            return
        self._start([_authority(), "--no-debug"], "polkitd.log",
                    lambda: self.has_owner(AUTHORITY))
        # Its log goes to a file, which a file size limit of 0 would not
        # let it write; without the canary it runs no realtime thread of
        # its own.
        self._start([REALTIME_KIT, "--stderr", "--no-canary",
                     "--no-limit-resources"], "rtkit.log",
                    lambda: self.has_owner(SERVICE))

    def stop(self):
        for process in reversed(self.processes):
            stop_process(process)
        self.processes = []

    def environment(self):
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.address}

    def has_owner(self, name):
        reply = subprocess.run(
            ["dbus-send", "--bus=" + self.address, "--print-reply",
             "--dest=" + BUS_NAME, "/org/freedesktop/DBus",
             BUS_NAME + ".NameHasOwner", "string:" + name],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=5)
        return b"boolean true" in reply.stdout

    def log_text(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def _start(self, command, log, ready):
        """Starts `command`, its output in `log`, and waits for `ready`."""
        log = os.path.join(self.directory, log)
        with open(log, "wb") as out:
            process = subprocess.Popen(
                command, stdin=subprocess.DEVNULL, stdout=out,
                stderr=subprocess.STDOUT,
                env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address))
        self.processes.append(process)
        deadline = time.monotonic() + START_SECONDS
        while not ready():
            failed = process.poll() is not None
            if failed or time.monotonic() > deadline:
                self.stop()
                with open(log, errors="replace") as f:
                    said = f.read().strip()
                raise ServiceUnavailable("%s %s: %s" % (
                    command[0], "ended at its start" if failed
                    else "did not come up", said))
            time.sleep(0.05)
