"""Looking at and ending the processes a test started, through /proc and by
their own handles only."""

import os
import signal
import subprocess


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
