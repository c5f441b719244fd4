"""A pseudo-terminal as the player's terminal: made here, so that the tests
need none and leave the real one alone."""

import errno
import fcntl
import os
import pty
import select
import termios
import time

LFLAG = 3  # the local modes in a termios.tcgetattr list


def open_terminal(translate_newlines=True):
    """A new pseudo-terminal: (master, slave) descriptors.  Without
    `translate_newlines`, what is read from the master is exactly what was
    written to the slave."""
    master, slave = pty.openpty()
    if not translate_newlines:
        settings = termios.tcgetattr(slave)
        settings[1] &= ~termios.ONLCR
        termios.tcsetattr(slave, termios.TCSANOW, settings)
    return master, slave


def controlled_by(slave):
    """A preexec_fn that makes the child the leader of a new session whose
    controlling terminal is `slave` (none if `slave` is None)."""

    def take_terminal():
        os.setsid()
        if slave is not None:
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    return take_terminal


def in_key_mode(slave):
    """True once the terminal reads single keys (canonical mode off)."""
    return not termios.tcgetattr(slave)[LFLAG] & termios.ICANON


def wait_for_key_mode(slave, timeout=5.0):
    """The local modes once the terminal reads single keys, or None if it
    still reads lines after `timeout` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        lflag = termios.tcgetattr(slave)[LFLAG]
        if not lflag & termios.ICANON:
            return lflag
        time.sleep(0.005)
    return None


def read_output(master, quiet=0.2):
    """What reaches the terminal until nothing more comes for `quiet`
    seconds, or its last writer has closed it."""
    out = b""
    while select.select([master], [], [], quiet)[0]:
        try:
            data = os.read(master, 4096)
        except OSError as e:
            if e.errno != errno.EIO:
                raise
            break
        if not data:
            break
        out += data
    return out
