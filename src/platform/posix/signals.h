// The signals the player acts on, and where their handlers may run.
//
// A caught signal's handler only sets its signal's flag.  The main thread
// keeps the caught signals blocked, except while it sleeps in ppoll with
// SleepMask(), and acts on the flags in ServiceSignals.  So a signal that
// comes while the player is busy waits for the next service point, one that
// comes just before a sleep ends that sleep at once (no call that may wait
// starts with one pending), and threads started later (the audio device's)
// inherit the blocked mask and never run a handler.
//
// SIGPIPE counts only when another process sends it (kill -PIPE): the one
// the kernel sends for the process's own write to a closed pipe or socket
// is dropped, and the write fails with EPIPE instead.
//
// The fault signals (a crash, abort()) cannot wait for a service point: they
// get an emergency handler that runs at once in whatever thread and then
// lets the signal end the process as it would have.
#pragma once

#include <signal.h>

namespace posix {

// The action for a caught signal, called in the main thread with its number.
using SignalAction = void (*)(int number);

// Catches `number` with a flag-setting handler (without SA_RESTART) and
// blocks it; ServiceSignals then calls `action` in the main thread.  A
// signal that was ignored at start-up stays ignored (nohup, and a shell's
// background jobs), except SIGCONT, whose default is to go on.
void CatchSignal(int number, SignalAction action);

// True when `number` was ignored when the process started (looked at before
// the player changes it).
bool IgnoredAtStart(int number);

// Puts back the action `number` had before CatchSignal.  The signal stays
// blocked: the process is ending, and one that came now would otherwise
// turn the exit status into a death by signal; SignalArrived tells
// whether one came.
void ReleaseSignal(int number);

// True when `number` was caught and came, but has not been acted on: its
// flag is set or it waits blocked, also after ReleaseSignal.
bool SignalArrived(int number);

// The same for any of `numbers`, with one look at the pending signals.
bool AnySignalArrived(const sigset_t& numbers);

// Lets the caught signals that came while blocked run their handlers, then
// calls the action of each flag set: the break key (SIGINT) first, so that
// a system break finds it pending, then the others in the order they were
// caught.
void ServiceSignals();

// The thread's mask without the caught signals, for ppoll; nullptr (keep
// the mask) while none is caught.
const sigset_t* SleepMask();

// For a fault signal: `emergency` (which must be async-signal-safe) runs at
// once when it comes, in any thread; then the action the signal had before
// is put back and the signal ends the process by it (a fault raised by the
// kernel happens again on return, one sent by kill or abort() is raised
// again).  The signal is never blocked.
void CatchFaultSignal(int number, void (*emergency)());

// Puts back the action a fault signal had before CatchFaultSignal.
void ReleaseFaultSignal(int number);

// Stops the process with `number` (SIGTSTP, SIGTTIN or SIGTTOU) as that
// signal's default action does, and returns once it is continued, at once
// when the kernel discards the stop (an orphaned process group).  The
// caught handler is back in place on return.
void StopWithSignal(int number);

}  // namespace posix
