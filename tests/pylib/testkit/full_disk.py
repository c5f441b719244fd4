"""A full disk for a test: a small tmpfs mounted in a scratch folder of its
own, filled to the last byte, and unmounted at the end.  Mounting needs
root; elsewhere the test (or subtest) that asks for one is skipped."""

import contextlib
import errno
import os
import shutil
import subprocess
import tempfile
import unittest


def _fill(folder):
    descriptor = os.open(os.path.join(folder, "filler"),
                         os.O_WRONLY | os.O_CREAT, 0o600)
    try:
        while True:
            os.write(descriptor, bytes(4096))
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise
    finally:
        os.close(descriptor)


@contextlib.contextmanager
def full_disk():
    """Yields the name of an empty file on a disk with no space left: a
    redirect to it fails every write with "No space left on device"."""
    scratch = tempfile.mkdtemp(prefix="tonescript-full-disk-")
    try:
        mounted = subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=64k,nr_inodes=16", "tmpfs",
             scratch], capture_output=True, timeout=30)
        if mounted.returncode != 0:
            raise unittest.SkipTest("cannot mount a tmpfs: " +
                                    mounted.stderr.decode().strip())
        try:
            _fill(scratch)
            target = os.path.join(scratch, "out")
            open(target, "wb").close()
            yield target
        finally:
            subprocess.run(["umount", scratch], check=True, timeout=30)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
