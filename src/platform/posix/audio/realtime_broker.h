// Asks the system's realtime service (realtime_kit.h) for the threads a
// process without realtime rights could not favour itself, on a thread of
// its own: the bus may be slow, stopped or silent, and neither the first
// sound nor the end waits for it.  What the service gives is a bonus the
// player does not count on: its leads and buffers stay as for an ordinary
// thread, and a service that is missing or says no changes nothing, and
// says nothing.
#pragma once

namespace posix {

// What a thread asks for.
enum class RealtimeWish {
  Realtime,      // SCHED_RR, else the nice level
  HighPriority,  // the nice level
};

// The calling thread: asks for `wish`, at `nice` where it gets a nice
// level.  Never waits for the bus.
void AskRealtimeKit(RealtimeWish wish, int nice);

}  // namespace posix
