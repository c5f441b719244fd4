"""Where the player's sound goes on this machine.  The player takes a PC
speaker the kernel offers and the user may write before any sound card, so
the tests that listen to the sound card (a disk capture, a sound server)
are skipped there."""

import glob
import os
import unittest

# The pcspkr driver's event device, as the player looks for it.
PC_SPEAKER_PATTERN = "/dev/input/by-path/*-event-spkr"


def writable_pc_speaker():
    """The PC speaker the player would sound here, or None."""
    for device in glob.glob(PC_SPEAKER_PATTERN):
        if os.access(device, os.W_OK):
            return device
    return None


def listens_to_the_sound_card(case):
    """Skips the test case class `case` where the player would sound a PC
    speaker instead of the sound card."""
    device = writable_pc_speaker()
    return unittest.skipIf(
        device is not None,
        "the player sounds the PC speaker %s here, not the sound card"
        % device)(case)
