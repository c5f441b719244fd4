"""The shared table of cases (tests/e2e/shared_cases.json) against
TONESCR.COM in DOSBox, headless.  Cases that press keys run under Xvfb in
test_sound.py, except the break key, which DOSBox does not deliver from
a keyboard: here a resident helper raises it as the BIOS does."""

import os
import unittest

from testkit import dosbox, shared_table

CASES = shared_table.load()["cases"]


def key_of(case):
    return case.get("while_playing", {}).get("key")


def screen_rows(session):
    with open(session.path("SCREEN.TXT"), "rb") as f:
        return [row.rstrip() for row in f.read().split(b"\r\n")]


class DosTableTest(unittest.TestCase):
    def setUp(self):
        missing = dosbox.dosbox_missing()
        if missing:
            self.fail(missing)

    def run_case(self, case):
        session = dosbox.Session()
        self.addCleanup(session.close)
        shared_table.lay_out(case, session.drive, host_name=str.upper)
        before, after = [], []
        if key_of(case) == "break":
            # Pressed by the resident helper at a fixed emulated time, while
            # the player plays; the screen is read after it ended.
            for helper in ("BRKKEY.COM", "SCRDUMP.COM"):
                dosbox.build_helper(helper, session.drive)
            before, after = ["BRKKEY.COM"], ["SCRDUMP.COM"]
        session.write_batch(["@ECHO OFF", *before,
                             dosbox.player_command(case["args"]),
                             *dosbox.return_code_chain(), *after])
        session.start(limit=60)
        self.session = session
        action = case.get("while_playing")
        if action and "key" not in action:
            name = shared_table.script_name(case)
            self.assertTrue(session.wait_until_open(name),
                            "the player never opened " + name)
            self.act(session, action)
        return session.finish()

    def act(self, session, action):
        if "create" in action:
            open(session.path(action["create"]), "wb").close()
        if "delete" in action:
            os.remove(session.path(action["delete"]))

    def test_shared_cases(self):
        for case in CASES:
            if key_of(case) not in (None, "break"):
                continue
            with self.subTest(case["name"]):
                status, output = self.run_case(case)
                self.assertIsNotNone(status, "no RC.TXT: the batch never "
                                     "got past the player")
                expect = case["expect"]
                self.assertEqual(
                    (status, output),
                    (expect["status"], shared_table.expected_output(expect)))
                if key_of(case) == "break":
                    self.assertIn(b"^C", screen_rows(self.session),
                                  "no line of its own with ^C on the screen")


if __name__ == "__main__":
    unittest.main()
