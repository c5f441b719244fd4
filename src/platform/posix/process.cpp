// Process services: the report on standard output, the signal hooks and the
// end of the process.
#include "platform/process.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core_calls.h"
#include "platform/posix/break_signals.h"
#include "platform/posix/late_stop.h"
#include "platform/posix/signals.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/suspend.h"
#include "platform/posix/terminal.h"
#include "platform/video.h"

// A closed or broken standard output turns into a failed write, never into
// a death by signal, and the exit status still carries the error number:
// the SIGPIPE of the player's own write is dropped (signals.h).  Sent by
// another process, SIGPIPE is a break signal like the others.
//
// Every signal whose default ends the process is the operating system's
// break signal (status 255, break_signals.h), except the faults, which end
// it by the signal, as they end any program, but put the terminal back
// first.  SIGTSTP, SIGTTIN and SIGTTOU stop the player as a job, SIGCONT
// takes it up again.
// SIGINT, the break key, belongs to the keyboard.
namespace {

constexpr int FaultSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                SIGILL,  SIGTRAP, SIGSYS};

constexpr int StopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void OnSystemBreakSignal(int) { OnSystemBreak(); }

void OnContinue(int) { posix::RefreshKeyMode(); }

// A break that came after the end's last look at the signals (while the
// speaker closed, or the report waited for a full pipe) still ends the
// player as a break.  The core's path is over by now, so the mark is
// written here.
ExitStatus HonourLateBreak(ExitStatus status) {
  if (status == BreakExitStatus) return status;
  if (posix::SignalArrived(SIGINT)) {
    PlatformWriteScreen(BreakMark, sizeof BreakMark);
    return BreakExitStatus;
  }
  return posix::SystemBreakArrived() ? ExitStatus{BreakExitStatus} : status;
}

}  // namespace

void PlatformInstallProcessHandlers() {
  posix::CatchSystemBreaks(OnSystemBreakSignal);
  for (int number : FaultSignals) {
    posix::CatchFaultSignal(number, posix::RestoreTerminalNow);
  }
  for (int number : StopSignals) {
    posix::CatchSignal(number, posix::SuspendProcess);
  }
  posix::CatchSignal(SIGCONT, OnContinue);
}

void PlatformRestoreProcessHandlers() {
  posix::ReleaseSystemBreaks();
  for (int number : FaultSignals) posix::ReleaseFaultSignal(number);
  for (int number : StopSignals) posix::ReleaseSignal(number);
  posix::ReleaseSignal(SIGCONT);
}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  // One write, so that the line reaches a pipe in one piece.
  while (write(STDOUT_FILENO, text, length) < 0 && errno == EINTR) {
  }
}

void PlatformExit(ExitStatus status) {
  // The orderly stop (the stop file, ESC) was seen at the player's own
  // look, which runs ahead of the sound: the sound falls silent where a PC
  // would have seen it.
  if (status == 0) posix::SilenceFromHeardBoundary();
  posix::CloseSpeakerBeforeExit();
  _exit(HonourLateBreak(status));
}
