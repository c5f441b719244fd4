// An interrupted render leaves no half-written file behind: every signal
// that would end the process removes the temporary file first, then ends
// the process by that same signal.
#pragma once

#include <signal.h>

namespace render {

// From now on, every catchable signal whose default action ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM,
// SIGXCPU, the real-time signals, ...) removes the file named in `path`,
// a buffer that stays valid for the whole run and holds an empty string
// while there is nothing to remove.  A signal ignored at start (nohup, a
// background job) stays ignored.
void RemoveOnEndingSignals(const char* path);

// Holds those signals back while it lives, so that the buffer given to
// RemoveOnEndingSignals can be changed together with the file it names.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace render
