"""Where the sources and the built programs are.

The build folder is TONESCRIPT_BUILD (set by ctest), else build/ at the top
of the source tree."""

import os

SOURCE_ROOT = os.path.abspath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                 ".."))
EXAMPLES = os.path.join(SOURCE_ROOT, "examples")
TESTS = os.path.join(SOURCE_ROOT, "tests")


def build_dir():
    """The build folder, read afresh: a benchmark may set it late."""
    return os.environ.get("TONESCRIPT_BUILD",
                          os.path.join(SOURCE_ROOT, "build"))


def program(name):
    """The path of the built program `name`."""
    return os.path.join(build_dir(), name)


# The programs are built with the sanitizers (TONESCRIPT_SANITIZE): their
# runtime takes some milliseconds before main, where a program without it
# is in its signal handlers within one.
SANITIZED = os.environ.get("TONESCRIPT_SANITIZED") == "1"

PLAYER = program("tonescript")
RENDER = program("tonescript-render")
CHECK = program("tonescript-check")
IMPORT = program("tonescript-import")
DOS_PLAYER = program("TONESCR.COM")
