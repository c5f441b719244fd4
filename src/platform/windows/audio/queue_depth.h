// How deep the device's queue runs, as the lag a change takes to sound.
//
// The device's padding, read as the feeding thread wakes, is what lies
// ahead of the next sample it writes.  A wake that comes late (the thread
// held off on a busy machine) finds the queue that much shallower, yet the
// samples written before it still sound where the usual queue put them;
// and an audio system that moves its samples on late (under Wine, its
// thread that hands them to the sound server) leaves the queue deeper for
// a moment while less waits beyond it.  Either is one read among the
// usual ones: the median of the last few reads is the depth.
#pragma once

#include <cstddef>
#include <cstdint>

namespace windows {

class QueueDepth {
 public:
  // The reads kept: a fifth of a second of 10 ms periods.
  static constexpr std::size_t Kept = 21;

  // Forgets the reads: a new stream starts with its buffer full, `full`
  // ns, until its wakes say otherwise.
  void Reset(int64_t full);
  // The padding read at a wake, in ns.
  void Note(int64_t padding);
  // The median of the reads kept.
  int64_t Usual() const;

 private:
  int64_t reads_[Kept] = {};
};

}  // namespace windows
