// Process services: the report on standard output, the signal hooks and the
// end of the process.
#include "platform/process.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "platform/core_calls.h"
#include "platform/posix/signals.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/suspend.h"
#include "platform/posix/terminal.h"

// SIGPIPE is ignored by main for the whole life of the process, so that a
// closed or broken standard output turns into a failed write, never into a
// death by signal, and the exit status still carries the error number.
//
// SIGTERM, SIGHUP and SIGQUIT are the operating system's break signal;
// SIGTSTP and SIGCONT the job control around a suspend.  SIGINT, the break
// key, belongs to the keyboard.
namespace {

constexpr int SystemBreakSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void PlatformInstallProcessHandlers() {
  for (int number : SystemBreakSignals) {
    posix::CatchSignal(number, OnSystemBreak);
  }
  posix::CatchSignal(SIGTSTP, posix::SuspendProcess);
  posix::CatchSignal(SIGCONT, posix::RefreshKeyMode);
}

void PlatformRestoreProcessHandlers() {
  for (int number : SystemBreakSignals) posix::ReleaseSignal(number);
  posix::ReleaseSignal(SIGTSTP);
  posix::ReleaseSignal(SIGCONT);
}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  // One write, so that the line reaches a pipe in one piece.
  while (write(STDOUT_FILENO, text, length) < 0 && errno == EINTR) {
  }
}

void PlatformExit(ExitStatus status) {
  posix::CloseSpeakerBeforeExit();
  _exit(status);
}
