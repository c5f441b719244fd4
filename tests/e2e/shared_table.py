"""The table of cases in shared_cases.json, which the Linux player and
TONESCR.COM are both held to, and what every runner of it needs."""

import json
import os

TABLE_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "shared_cases.json")
TIMER_HZ = 1193181
STOP_FILE = "STPSND.ELE"
# The longest script name the player uses.
NAME_LIMIT = 79

# The offset of each check in "Runtime error NNN at 0001:OOOO."
CHECK_OFFSETS = {"open": 1, "read": 2, "end-test": 3, "reopen": 4,
                 "close": 5}


def load():
    with open(TABLE_PATH, encoding="utf-8") as f:
        return json.load(f)


def script_bytes(lines):
    """A script of `lines` with CR LF line ends."""
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def expected_output(expect):
    """The standard output a case expects: its report line, or nothing."""
    if "report" not in expect:
        return b""
    number, check = expect["report"]
    return ("Runtime error %03d at 0001:%04X.\r\n"
            % (number, CHECK_OFFSETS[check])).encode("ascii")


def lay_out(case, directory, host_name=lambda name: name):
    """Creates the case's folders and files below `directory`.
    `host_name` maps a table name to the name on the host."""
    for name in case.get("dirs", []):
        os.makedirs(os.path.join(directory, host_name(name)), exist_ok=True)
    for name, lines in case.get("files", {}).items():
        with open(os.path.join(directory, host_name(name)), "wb") as f:
            f.write(script_bytes(lines))


def script_name(case):
    """The script the player opens: the first word of its arguments, cut to
    79 characters, or page.ra."""
    words = " ".join(case.get("args", [])).split()
    return words[0][:NAME_LIMIT] if words else "page.ra"


def heard_hz(frequency):
    """The pitch sounded for a script frequency: the timer's clock divided
    by the truncated divisor."""
    return TIMER_HZ / (TIMER_HZ // frequency)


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
