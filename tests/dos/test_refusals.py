"""What TONESCR.COM refuses to run on, in DOSBox, headless: a DOS older
than 3.0 (DOSBox's VER SET makes it report one), and a character device
given as the script, which would never end its first line in DOSBox (its
NUL gives 128 bytes at every read) or would read the keyboard (CON).
Before the fix both ran until DOSBox was killed."""

import unittest

from testkit import dosbox
from testkit import shared_table

DEVICE_REFUSED = shared_table.expected_output({"report": [5, "open"]})

CASES = [
    # (name, batch lines before the player, arguments, status, output)
    ("DOS 2.11", ["VER SET 2 11"], [], dosbox.NOT_RUNNABLE,
     dosbox.NEEDS_DOS_3),
    ("DOS 2.11 with a script", ["VER SET 2 11"], ["page.ra"],
     dosbox.NOT_RUNNABLE, dosbox.NEEDS_DOS_3),
    ("NUL as the script", [], ["NUL"], 5, DEVICE_REFUSED),
    ("NUL with an extension and a drive", [], ["C:NUL.RA"], 5,
     DEVICE_REFUSED),
    ("CON as the script", [], ["CON"], 5, DEVICE_REFUSED),
]
SCRIPT = {"page.ra": ["TONE 440 50", "WAIT 10"]}


class DosRefusalTest(unittest.TestCase):
    def setUp(self):
        missing = dosbox.dosbox_missing()
        if missing:
            self.fail(missing)

    def test_refusals(self):
        for name, before, args, status, output in CASES:
            with self.subTest(name):
                session = dosbox.Session()
                self.addCleanup(session.close)
                shared_table.lay_out({"files": SCRIPT}, session.drive,
                                     host_name=str.upper)
                session.write_batch(["@ECHO OFF", *before,
                                     dosbox.player_command(args),
                                     *dosbox.return_code_chain()])
                session.start(limit=20)
                self.assertEqual(session.finish(), (status, output))


if __name__ == "__main__":
    unittest.main()
