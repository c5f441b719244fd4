"""The small DOS programs the tests run beside TONESCR.COM, assembled from
their sources here with the same toolchain as the player."""

import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = {"BRKKEY.COM": "break_key.S", "SCRDUMP.COM": "screen_dump.S",
           "NEARMID.COM": "near_midnight.S"}


def build(name, directory):
    """Assembles the helper `name` into `directory`."""
    with tempfile.TemporaryDirectory() as scratch:
        obj = os.path.join(scratch, "helper.o")
        subprocess.run(["gcc", "-m16", "-c", os.path.join(HERE, SOURCES[name]),
                        "-o", obj], check=True, timeout=60)
        subprocess.run(["ld", "-m", "elf_i386", "-Ttext", "0x100",
                        "--oformat", "binary", "-o",
                        os.path.join(directory, name), obj],
                       check=True, timeout=60)
