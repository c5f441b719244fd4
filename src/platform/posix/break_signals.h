// The signals that break the player, in one list that every wait reads.
//
// The break key is SIGINT; the operating system's break signals are every
// signal whose default ends a process, the faults apart (they end it by
// the signal, process.cpp): SIGTERM, SIGHUP, SIGQUIT, SIGPIPE sent by
// another process (signals.h), SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
// SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time
// signals.  A line's wait ends on any of them at once (its ppoll lets in
// every caught signal); the waits for the first output and for the last
// sound look at this list.
#pragma once

#include "platform/posix/signals.h"

namespace posix {

// Catches every system break signal with `action` (CatchSignal), and puts
// them back.
void CatchSystemBreaks(SignalAction action);
void ReleaseSystemBreaks();

// A system break signal came and has not been acted on (SignalArrived).
bool SystemBreakArrived();

// The same, or the break key: a wait for the sound ends on it.
bool BreakArrived();

}  // namespace posix
