"""Looking at and ending the processes a test started, through /proc and by
their own handles only."""

import os
import signal
import subprocess
import threading
import time


# An ordinary user's id, nobody's: root runs a program as it to see what a
# user without privileges sees.
NOBODY = 65534


def holds_open(pid, path):
    """True when process `pid` has the file `path` open right now."""
    target = os.path.realpath(path)
    fd_dir = "/proc/%d/fd" % pid
    try:
        names = os.listdir(fd_dir)
    except OSError:
        return False
    for name in names:
        try:
            if os.readlink(os.path.join(fd_dir, name)) == target:
                return True
        except OSError:
            pass
    return False


# Where a process sleeps, by a part of the name of the kernel function it
# sleeps in (/proc/PID/wchan), which is the same on every processor, unlike
# the system calls' numbers.
POLLING = ("poll",)  # ppoll and poll: the waits that watch the keys
WRITING_TO_PIPE = ("pipe_write",)  # a write to a full pipe
# Every wait of the player: ppoll, poll, clock_nanosleep, pselect6, select
# and rt_sigtimedwait.
SLEEPING = ("poll", "nanosleep", "select", "sigtimedwait")

_names_shown = None


def _wchan(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return "0"


def _system_shows_names():
    """Whether this system names where a task sleeps ("0" where it hides
    them): looked at on a thread of this process that sleeps meanwhile."""
    done = threading.Event()
    ids = []
    sleeper = threading.Thread(
        target=lambda: (ids.append(threading.get_native_id()), done.wait(2)))
    sleeper.start()
    try:
        for _ in range(200):
            if ids and _wchan("/proc/self/task/%d/wchan" % ids[0]) != "0":
                return True
            time.sleep(0.005)
        return False
    finally:
        done.set()
        sleeper.join()


def _state(pid):
    """The one-letter state of process `pid` (S sleeping, R running...), or
    None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return None


def system_shows_waits():
    """Whether /proc/PID/wchan names where a task sleeps on this system."""
    global _names_shown
    if _names_shown is None:
        _names_shown = _system_shows_names()
    return _names_shown


def sleeps_in(pid, kinds):
    """True when the main thread of process `pid` sleeps in a kernel
    function whose name holds one of `kinds`.  Where the system hides the
    names, a sleep that is still there after 0.3 s counts: the best a test
    can do there."""
    if not system_shows_waits():
        time.sleep(0.3)
    if _state(pid) not in ("S", "D"):
        return False
    if not system_shows_waits():
        return True
    name = _wchan("/proc/%d/wchan" % pid)
    return any(kind in name for kind in kinds)


def resident_kib(pid):
    """The resident memory of process `pid`, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f
                    if line.startswith("VmRSS:"))


def stop_process(process, timeout=5):
    """Ends a process this program started (a subprocess.Popen, or None):
    SIGTERM, then SIGKILL if it has not ended within `timeout` seconds."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def file_size_limit(size):
    """A preexec_fn that lets the child write files of at most `size`
    bytes, as `ulimit -f` does: a longer write raises SIGXFSZ (or fails
    with EFBIG where the child ignores that signal)."""
    import resource

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))

    return limit
