"""Each program gets its platform from the build: every function it links
is defined once among the objects and libraries on its link line, so no
definition wins by the order the linker meets them in (a tool that defined
the player's services itself would pass while its own came first, and stop
linking as soon as a library's object that it needs held one too).

The link lines are the ones CMake's Makefile generator writes
(CMakeFiles/NAME.dir/link.txt); nm lists what each input defines.
"""
import collections
import glob
import os
import re
import shlex
import subprocess
import unittest

from testkit.paths import build_dir

PROGRAMS = ("tonescript", "tonescript-render", "tonescript-check",
            "tonescript-import")

# nm's letters of the definitions that collide in a link: code, data,
# read-only data and zeroed data (weak and common ones give way).
STRONG = set("TDRB")


def in_nested_build(path):
    """Whether `path` lies in a build of its own inside the build folder
    (the Windows cross build), whose programs share the names."""
    folder = os.path.dirname(path)
    while os.path.normpath(folder) != os.path.normpath(build_dir()):
        if os.path.exists(os.path.join(folder, "CMakeCache.txt")):
            return True
        folder = os.path.dirname(folder)
    return False


def link_inputs(program):
    """The objects and static libraries on the program's link line."""
    found = [path for path in glob.glob(os.path.join(
        build_dir(), "**", "CMakeFiles", program + ".dir", "link.txt"),
        recursive=True) if not in_nested_build(path)]
    if len(found) != 1:
        raise AssertionError(
            f"{program}: {len(found)} link lines in {build_dir()} (the test reads "
            "those of CMake's Makefile generator)")
    link_file = found[0]
    # The link runs in the folder above CMakeFiles/.
    folder = os.path.dirname(os.path.dirname(os.path.dirname(link_file)))
    with open(link_file) as text:
        words = shlex.split(text.read())
    # A library may be named more than once (the linker takes from it
    # what is still missing each time): the inputs are the files.
    return sorted({os.path.normpath(os.path.join(folder, word))
                   for word in words if word.endswith((".o", ".a"))})


def definitions(path):
    """The strong global symbols `path` defines: name -> the objects (an
    archive's members) that define it."""
    listing = subprocess.run(
        ["nm", "--defined-only", "--print-file-name", path],
        check=True, capture_output=True, text=True, timeout=30).stdout
    found = collections.defaultdict(list)
    for line in listing.splitlines():
        # FILE[:MEMBER]:ADDRESS KIND NAME
        match = re.fullmatch(r"(.*):[0-9a-f]* (\S) (\S+)", line)
        if match and match.group(2) in STRONG:
            found[match.group(3)].append(os.path.basename(match.group(1)))
    return found


class PlatformLinkTest(unittest.TestCase):
    def test_every_function_is_defined_once_on_the_link_line(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                defined = collections.defaultdict(list)
                for path in link_inputs(program):
                    for name, places in definitions(path).items():
                        defined[name].extend(places)
                twice = sorted(name for name, places in defined.items()
                               if len(places) > 1)
                names = subprocess.run(
                    ["c++filt"], input="\n".join(twice), check=True,
                    capture_output=True, text=True, timeout=30).stdout.split("\n")
                report = "".join(
                    f"\n  {shown}: {', '.join(defined[name])}"
                    for name, shown in zip(twice, names))
                if twice:
                    self.fail(f"{program} links more than one definition "
                              f"of:{report}")


if __name__ == "__main__":
    unittest.main()
