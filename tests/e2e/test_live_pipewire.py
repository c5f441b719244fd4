"""The live suites of the PulseAudio server, on PipeWire through its
PulseAudio service, the server most desktops' players meet: the first
line and the lines' lengths, a server that restarts or freezes, a stream
moved to another sink, and the stop file and ESC against the PC's
boundary.  Each test starts its own PipeWire (testkit.pipewire) in its own
folder and stops only what it started."""

import unittest

import test_live_pulse
import test_live_stop
from testkit.pipewire import PipeWireServer


class LivePipeWireTest(test_live_pulse.LivePulseTest):
    server_kind = PipeWireServer


class PipeWireStreamMoveTest(test_live_pulse.StreamMoveTest):
    server_kind = PipeWireServer


class PipeWireStopAtThePcsBoundaryTest(
        test_live_stop.StopAtThePcsBoundaryTest):
    server_kind = PipeWireServer


class PipeWireBurstTest(test_live_stop.BurstTest):
    server_kind = PipeWireServer


if __name__ == "__main__":
    unittest.main()
