// The signals the player acts on, and where their handlers may run.
//
// A handler only sets its signal's flag.  The main thread keeps the caught
// signals blocked, except while it sleeps in ppoll with SleepMask() (or sits
// in a system call that a signal must be able to interrupt), and acts on the
// flags in ServiceSignals.  So a signal that comes while the player is busy
// waits for the next service point, one that comes just before a sleep ends
// that sleep at once, and threads started later (the audio device's) inherit
// the blocked mask and never run a handler.
#pragma once

#include <signal.h>

namespace posix {

// Catches `number` with a flag-setting handler (without SA_RESTART) and
// blocks it; ServiceSignals then calls `action` in the main thread.  A
// signal that was ignored at start-up stays ignored (nohup, and a shell's
// background jobs).  Only SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP and
// SIGCONT are known.
void CatchSignal(int number, void (*action)());

// Puts back the action `number` had before CatchSignal.  The signal stays
// blocked: the process is ending, and one that came now would otherwise
// turn the exit status into a death by signal.
void ReleaseSignal(int number);

// Lets the caught signals that came while blocked run their handlers, then
// calls the action of each flag set, in a fixed order: the break key
// (SIGINT) first, so that a system break finds it pending, then SIGTERM,
// SIGHUP and SIGQUIT, then SIGTSTP and SIGCONT.
void ServiceSignals();

// The thread's mask without the caught signals, for ppoll; nullptr (keep
// the mask) while none is caught.
const sigset_t* SleepMask();

// While it lives, the caught signals interrupt a blocking system call with
// EINTR.  One that comes just before the call only sets its flag, so only
// calls that return by themselves (an open that may wait for a FIFO's
// writer) use this; the sleeps use ppoll.
class InterruptibleSection {
 public:
  InterruptibleSection();
  ~InterruptibleSection();
  InterruptibleSection(const InterruptibleSection&) = delete;
  InterruptibleSection& operator=(const InterruptibleSection&) = delete;

 private:
  sigset_t saved_;
  bool active_;
};

// Stops the process as SIGTSTP's default action does and returns once it is
// continued, at once when the kernel discards the stop (an orphaned process
// group).  The caught SIGTSTP handler is back in place on return.
void StopForSuspend();

}  // namespace posix
