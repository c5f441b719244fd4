// Scheduling for the threads whose lateness is heard: the threads that feed
// a sound device, and the player's thread, which wakes for every change.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include <atomic>

namespace posix {

// The calling thread, which feeds a sound device, runs before the machine's
// ordinary work (SCHED_FIFO at its lowest priority) where the process may:
// a busy machine cannot then starve it of the few microseconds it needs per
// buffer, a device runs dry less, and a paced device (the test output)
// keeps its pace.  Without the right it asks the system's realtime service
// (realtime_broker.h), and runs as ordinary work until and unless that
// favours it, silently.  Cheap after the first call on a thread.
void FavourAudioThread();

// Whether a thread of the process may run so (root, or a real-time
// allowance): a device fed by such a thread can keep a shorter buffer.
// Leaves the calling thread as it was.
bool AudioThreadsFavoured();

// The player's thread makes every change as it wakes for it, and a change
// can be placed only a lead after its moment: a wake-up later than that
// makes its line short.  It runs before the machine's ordinary work where
// the process may, else niced (by the system's realtime service where the
// process may not nice it itself, later and never counted on); it only
// sleeps and does a few microseconds of work per line, so it takes nothing
// from the machine, except in a run of lines that take no time, which
// Watch turns back into ordinary work.
class PlayerThreadPriority {
 public:
  // Player's thread: favours it as far as the process may, and gives how
  // late it may then wake for a change (part of every lead).
  int64_t Favour();
  // Player's thread, before each sleep.
  void Sleeps() { sleeps_.fetch_add(1); }
  // Another thread, every few hundred ms: a player's thread that has not
  // slept since the last look (a run of lines that take no time, a script
  // without a line) must not hold a core before the machine's work: it
  // runs as ordinary work until it sleeps again.
  void Watch();

 private:
  bool RunBeforeOrdinaryWork(bool before);

  pthread_t thread_{};
  bool favoured_ = false;  // The player's thread runs as SCHED_FIFO.
  std::atomic<uint64_t> sleeps_{0};
  // Watch's own: the sleeps it saw last, and whether it demoted the thread.
  uint64_t seen_ = 0;
  bool demoted_ = false;
};

}  // namespace posix
