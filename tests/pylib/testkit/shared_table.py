"""The table of cases in tests/e2e/shared_cases.json, which the Linux player
and TONESCR.COM are both held to, and what every runner of it needs."""

import json
import os
import time

from testkit.paths import TESTS
from testkit.scripts import (CLOSE, END_TEST, NAME_LIMIT, OPEN, READ, REOPEN,
                             crlf, report)

TABLE_PATH = os.path.join(TESTS, "e2e", "shared_cases.json")
# How long a runner records a case's sound: enough for two rounds of the
# longest loop of the table and a rewind.
CAPTURE_SECONDS = 3.0

# The check that a table's "report" names.
CHECK_OFFSETS = {"open": OPEN, "read": READ, "end-test": END_TEST,
                 "reopen": REOPEN, "close": CLOSE}


def load():
    with open(TABLE_PATH, encoding="utf-8") as f:
        return json.load(f)


def expected_output(expect):
    """The standard output a case expects: its report line, or nothing."""
    if "report" not in expect:
        return b""
    number, check = expect["report"]
    return report(number, CHECK_OFFSETS[check])


def lay_out(case, directory, host_name=lambda name: name):
    """Creates the case's folders and files below `directory`.
    `host_name` maps a table name to the name on the host."""
    for name in case.get("dirs", []):
        os.makedirs(os.path.join(directory, host_name(name)), exist_ok=True)
    for name, lines in case.get("files", {}).items():
        with open(os.path.join(directory, host_name(name)), "wb") as f:
            f.write(crlf(*lines))


def script_name(case):
    """The script the player opens: the first word of its arguments, cut to
    79 characters, or page.ra."""
    words = " ".join(case.get("args", [])).split()
    return words[0][:NAME_LIMIT] if words else "page.ra"


def wait_until(process, condition, limit):
    """Whether `condition()` came to hold within `limit` seconds, or by the
    time `process` ended."""
    end = time.monotonic() + limit
    while time.monotonic() < end and process.poll() is None:
        if condition():
            return True
        time.sleep(0.005)
    return condition()


def act_on_files(action, directory):
    """The files a case's action creates or deletes below `directory`."""
    if "create" in action:
        open(os.path.join(directory, action["create"]), "wb").close()
    if "delete" in action:
        os.remove(os.path.join(directory, action["delete"]))
