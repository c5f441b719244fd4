"""The live suites of the PulseAudio server, on PipeWire through its
PulseAudio service, the server most desktops' players meet: the first
line and the lines' lengths, a server that restarts or freezes, a stream
moved to another sink, and the stop file and ESC against the PC's
boundary, with realtime rights and without them.  Each test starts its
own PipeWire (testkit.pipewire) in its own folder and stops only what it
started."""

import sys
import time
import unittest
from fractions import Fraction

import test_live_pulse
import test_live_stop
from testkit import pulse as tp
from testkit import stop_timing
from testkit.pipewire import PipeWireServer

# The graph runs in cycles of the shortest latency any of its streams asks
# for; a recording that asks for this much leaves the player's own.
UNHURRIED_RECORDING_MS = 60


class OnPipeWire:
    """Runs a live suite on PipeWire, and says where the service's log has
    a stream that ran dry: a cycle heard silent without such a line was
    lost in the graph, not in the player's queue (a test that freezes the
    server or the player has some)."""

    server_kind = PipeWireServer

    def tearDown(self):
        for line in self.server.underflows():
            print("%s: %s" % (self.id(), line), file=sys.stderr)
        super().tearDown()


class LivePipeWireTest(OnPipeWire, test_live_pulse.LivePulseTest):

    def test_the_stream_asks_for_cycles_lighter_than_16_ms(self):
        # 16 ms (the sink's lead on PulseAudio) gave 512-sample cycles,
        # twice the servers' wake-ups of a stream such as sox's.
        player = self.start_player(tp.crlf("TONE 440 100"))
        try:
            asked = self.await_stream_latency()
        finally:
            tp.stop_process(player)
        self.assertGreaterEqual(asked, Fraction(1024, tp.RATE))
        self.assertLessEqual(asked, Fraction(2048, tp.RATE))

    def await_stream_latency(self):
        """The latency the player's stream asks of the graph, as the
        service has it (node.latency, "samples/rate")."""
        for _ in range(100):
            streams = [s for s in self.server.sink_inputs()
                       if s["sink"] is not None]
            if streams:
                num, denom = streams[0]["properties"]["node.latency"].split(
                    "/")
                return Fraction(int(num), int(denom))
            time.sleep(0.05)
        self.fail("no stream on the server")

    def test_lines_keep_their_lengths_in_the_players_own_cycles(self):
        # Nothing else asks for shorter cycles: the graph takes a whole
        # cycle of the stream's at a time, which the lead must cover.
        samples, _, _ = tp.play_and_record(
            self.dir, self.server, tp.PASS_SCRIPT, 5,
            latency_ms=UNHURRIED_RECORDING_MS)
        analysis = tp.ToneAnalysis(samples)
        self.assertEqual(analysis.quiet_runs(tp.RATE // 1000), [])
        self.assertEqual(analysis.misplaced_changes(), [])
        self.assert_passes(analysis, tp.PASS_TONES, 4)


class PipeWireStreamMoveTest(OnPipeWire, test_live_pulse.StreamMoveTest):
    pass


class PipeWireStopAtThePcsBoundaryTest(
        OnPipeWire, test_live_stop.StopAtThePcsBoundaryTest):

    def test_a_stop_in_the_players_own_cycles_leaves_the_last_line_whole(
            self):
        # With nothing hurrying the graph it takes the queue in the
        # stream's own long cycles, and drops what it has not played when
        # the stream goes: the stream stays until the last edge is heard.
        # The recording places the request only roughly at this latency:
        # the extra is not judged here, only that the last line sounded to
        # its end (a line cut short reads as a negative extra).
        for aim in (1, 3, -8) * 2:
            with self.subTest(before_ms=aim):
                extra, before, status = stop_timing.stop_extra(
                    self.server, self.dir, 300, False, aim=aim,
                    latency_ms=UNHURRIED_RECORDING_MS)
                self.assertEqual(status, 0)
                self.assertGreaterEqual(self.seen_as(extra, before, 300),
                                        -2.0, before)


class PipeWireStopWithoutRealtimeRightsTest(
        OnPipeWire, test_live_stop.StopWithoutRealtimeRightsTest):
    pass


class PipeWireBurstTest(OnPipeWire, test_live_stop.BurstTest):
    pass


if __name__ == "__main__":
    unittest.main()
