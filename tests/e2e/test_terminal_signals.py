"""Every signal whose default would end or stop the player with the key
mode set: the terminal gets its settings back first."""

import os
import resource
import signal
import unittest

from testkit.paths import PLAYER
from testkit.scripts import SHORT_LINES, TEN_SECONDS
from testkit.terminal_rig import ESC, JobShell, TerminalRig

# Their default ends the process: for the player they are the system's
# break, status 255 and no output.  SIGPIPE too, sent by another process.
BREAK_SIGNALS = [signal.SIGPIPE, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
                 signal.SIGPWR, signal.SIGXCPU, signal.SIGXFSZ,
                 signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
                 signal.SIGRTMIN, signal.SIGRTMAX]
# A crash or abort() ends the player by the signal, as it ends any program.
FAULT_SIGNALS = [signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS,
                 signal.SIGFPE, signal.SIGILL, signal.SIGTRAP, signal.SIGSYS]


def no_core_dumps():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def name(sig):
    return "signal %d" % sig if sig >= signal.SIGRTMIN else \
        signal.Signals(sig).name


class EndingSignalsTest(TerminalRig):
    def end_by(self, sig):
        self.write("page.ra", TEN_SECONDS)
        p = self.start_on_terminal(prepare=no_core_dumps)
        self.wait_for_key_mode()
        self.wait_until_polling(p.pid)
        p.send_signal(sig)
        return self.finish(p, timeout=5)

    def test_break_signals_end_with_255_and_the_terminal_as_before(self):
        for sig in BREAK_SIGNALS:
            with self.subTest(name(sig)):
                self.assertEqual(self.end_by(sig), (255, b"", b""))
                self.assert_restored()

    def test_fault_signals_end_by_the_signal_after_the_terminal(self):
        for sig in FAULT_SIGNALS:
            with self.subTest(name(sig)):
                status, out, _ = self.end_by(sig)
                self.assertEqual((status, out), (-sig, b""))
                self.assert_restored()


class TerminalStopSignalsTest(TerminalRig):
    """SIGTTIN and SIGTTOU stop the player like Ctrl-Z does."""

    def test_stop_puts_the_settings_back_and_fg_takes_up_the_key_mode(self):
        for sig in (signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(name(sig)):
                self.write("page.ra", SHORT_LINES)
                shell = JobShell(self, [PLAYER])
                self.wait_for_key_mode()
                os.kill(shell.job, sig)
                self.assertEqual(shell.expect("stopped"), str(int(sig)))
                self.assert_restored()
                shell.send(b"f")
                self.wait_for_key_mode()
                self.type(ESC)
                self.assertEqual(shell.expect("job"), "0")
                self.assert_restored()
                shell.close()


if __name__ == "__main__":
    unittest.main()
