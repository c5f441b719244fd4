"""A break in every phase of the live player on a private PulseAudio null
sink: SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE sent by another process,
SIGINT and Ctrl-C typed on its terminal end it with status 255 in the
start-up, the first buffer, the wait for the
last sound after a stop file (the server healthy, frozen or killed;
through ALSA's route into it too), and while the server is gone and back;
Ctrl-Z in that wait stops it as a job.
How fast is the benchmark's (bench/signal_phases.py); here a break that
the player sits out is what fails: a line of a minute that goes on, or a
wait that goes on sleeping after the break."""

import os
import shutil
import signal
import tempfile
import time
import unittest

from testkit import pulse as tp
from testkit import signal_phases as sp
from testkit.paths import PLAYER, SANITIZED
from testkit.sound_card import listens_to_the_sound_card
from testkit.terminal_rig import JobShell, TerminalRig

# The main thread's sleeps after a break that is acted on at once: the one
# under way when it came, and those of the way out.  A wait that goes on
# after the break sleeps again every few milliseconds: the wait for the
# first output in 5 ms steps, the wait for the last sound in 1 ms steps,
# up to half a second each.
SLEEPS_ON_THE_WAY_OUT = 8


def start_server(case, directory):
    reason = sp.unseen_reason()
    if reason is not None:
        shutil.rmtree(directory, ignore_errors=True)
        case.skipTest(reason)
    server = tp.PulseServer(directory)
    try:
        server.start()
    except tp.ServerUnavailable as reason:
        shutil.rmtree(directory, ignore_errors=True)
        case.skipTest("no PulseAudio server: %s" % reason)
    return server


def stop_server(server):
    if server.process is not None and server.process.poll() is None:
        os.kill(server.process.pid, signal.SIGCONT)
    server.stop()


@listens_to_the_sound_card
class BreakInEveryPhaseTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tonescript-phases-")
        self.server = start_server(self, self.dir)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.addCleanup(stop_server, self.server)

    def test_every_break_ends_the_player_with_255_in_every_phase(self):
        for phase in sp.PHASES:
            if phase.soon_after_exec and SANITIZED:
                continue
            for a_break in sp.BREAKS:
                with self.subTest(phase=phase.name, a_break=a_break.name):
                    self.check_break(phase, a_break)

    def check_break(self, phase, a_break):
        player = self.enter(phase, a_break)
        try:
            player.send(a_break.how)
            status, _, sleeps = player.wait_for_end(timeout=5)
            self.assertIsNotNone(status, "the player went on playing")
            self.assertEqual(status, 255)
            self.assertLessEqual(sleeps, SLEEPS_ON_THE_WAY_OUT,
                                 "the player waited on after the break")
            self.assertEqual(player.error_output(), b"")
        finally:
            phase.leave(self.server)
            player.close()

    def enter(self, phase, a_break):
        """A player in `phase`, on the first try: a player that ends before
        it, or never comes there, has a fault that a second start would
        hide."""
        try:
            return phase.enter(self.server, self.dir, a_break)
        except sp.PhaseUnreached as reason:
            self.fail(str(reason))


@listens_to_the_sound_card
class CtrlZInTheDrainTest(TerminalRig):
    """Ctrl-Z while the player waits for its last sound (through ALSA's
    route into a frozen server, where the wait lasts): the player stops as a job with the terminal
    as it found it; continued, it ends as that end began, or as a break
    that came while it was stopped."""

    def setUp(self):
        super().setUp()
        self.server = start_server(self, self.dir)
        self.addCleanup(stop_server, self.server)
        self.env = dict(self.server.env, TONESCRIPT=PLAYER,
                        **self.server.alsa_route())
        self.env.pop("TONESCRIPT_TEST_OUTPUT", None)

    def test_ctrl_z_stops_it_and_it_ends_when_continued(self):
        # (what comes while it is stopped, its exit status)
        for sent, status in [(None, 0), (signal.SIGTERM, 255)]:
            with self.subTest(while_stopped=sent):
                shell = self.stopped_in_the_drain()
                self.assert_restored()
                if sent is not None:
                    os.kill(shell.job, sent)
                shell.assert_no_event(0.2)
                shell.send(b"f")
                self.assertEqual(shell.expect("job"), str(status))
                self.assert_restored()
                self.assertEqual(shell.output(), b"")
                shell.close()
                os.kill(self.server.process.pid, signal.SIGCONT)
                os.remove(self.path(tp.STOP_FILE))

    def stopped_in_the_drain(self):
        self.write("play.ra", sp.SHORT_LINES)
        shell = JobShell(self, [PLAYER, "play.ra"])
        self.wait_for_key_mode()
        time.sleep(0.3)
        os.kill(self.server.process.pid, signal.SIGSTOP)
        self.write(tp.STOP_FILE, b"")
        self.wait_for(lambda: sp.WAITS_FOR_THE_SOUND in
                      sp.main_thread_wait(shell.job),
                      "the player never waited for its last sound")
        self.type(sp.CTRL_Z)
        self.assertEqual(shell.expect("stopped"), str(int(signal.SIGTSTP)))
        return shell


if __name__ == "__main__":
    unittest.main()
