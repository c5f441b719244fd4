// Process services: the report on standard output, the signal hooks and the
// end of the process.
#include "platform/process.h"

#include <errno.h>
#include <unistd.h>

#include "platform/posix/speaker_output.h"

// SIGPIPE is ignored by main for the whole life of the process, so that a
// closed or broken standard output turns into a failed write, never into a
// death by signal, and the exit status still carries the error number.
//
// The stop requests of the operating system belong here: SIGTERM, SIGHUP
// and SIGQUIT become the system break (OnSystemBreak), SIGINT the break key
// (OnBreakKey).  Their handlers will only set volatile sig_atomic_t flags;
// these two functions will save and put back the previous actions.
void PlatformInstallProcessHandlers() {}

void PlatformRestoreProcessHandlers() {}

void PlatformWriteReport(const uint8_t* text, uint8_t length) {
  // One write, so that the line reaches a pipe in one piece.
  while (write(STDOUT_FILENO, text, length) < 0 && errno == EINTR) {
  }
}

void PlatformExit(ExitStatus status) {
  posix::CloseSpeakerBeforeExit();
  _exit(status);
}
