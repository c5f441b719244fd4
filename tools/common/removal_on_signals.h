// An interrupted tool leaves no half-written file behind: every signal that
// would end the process removes the temporary file first, then ends the
// process by that same signal.  output_file.h uses it; a tool needs it
// directly only to hold the signals back around its own steps.
#pragma once

#include <signal.h>

#include <string>

namespace tools {

// Installs, once per process, a handler on every catchable signal whose
// default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE,
// SIGXFSZ, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals, the faults,
// ...) that removes the file named by NameFileToRemove.  A signal ignored
// when it is first called (nohup, a background job, a tool that turns
// SIGXFSZ into a failed write) stays ignored.
void RemoveOnEndingSignals();

// The file the handler removes; "" for none.  Call it with the signals held
// (EndingSignalsHeld), together with the step that creates, renames or
// removes that file, so that a signal never sees one without the other.
// False, naming nothing, when the name is longer than the handler's buffer.
bool NameFileToRemove(const std::string& path);

// Holds the ending signals back while it lives; they are handled, in turn,
// when it ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tools
