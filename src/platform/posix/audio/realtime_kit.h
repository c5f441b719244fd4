// The system's realtime service (RealtimeKit on the system bus), which
// lets an ordinary user's threads run realtime or at a raised priority
// within limits of its own, as sound servers' clients ask it.  Every call
// waits for the bus, as long as it takes (a bus that takes the connection
// and never answers holds it for libdbus's own 25 s): only the realtime
// broker's thread calls these.
#pragma once

#include <sys/types.h>

namespace posix {

// Reaches the service and takes its limits; sets RLIMIT_RTTIME within the
// service's bound, which it asks of a process before any realtime thread.
// False where there is no libdbus, bus or service.
bool ReachRealtimeKit();

// The thread `thread` of this process runs SCHED_RR at the lowest
// realtime priority (reset on fork, as the service sets it).
bool RealtimeKitMakesRealtime(pid_t thread);

// The thread `thread` of this process runs at `nice`, or at the lowest
// nice level the service allows where that is above it.
bool RealtimeKitRaisesPriority(pid_t thread, int nice);

}  // namespace posix
