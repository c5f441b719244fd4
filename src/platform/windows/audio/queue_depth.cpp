/*
 * Slides a fixed window of reads, oldest first, and takes the median on a copy so their order
 * survives.
 */
#include "platform/windows/audio/queue_depth.h"

#include <algorithm>

namespace windows {

void QueueDepth::Reset(int64_t full) { std::fill(reads_, reads_ + Kept, full); }

void QueueDepth::Note(int64_t padding) {
  std::copy(reads_ + 1, reads_ + Kept, reads_);
  reads_[Kept - 1] = padding;
}

int64_t QueueDepth::Usual() const {
  int64_t sorted[Kept];
  std::copy(reads_, reads_ + Kept, sorted);
  // Of 21 reads, index 10 is the exact middle.
  std::nth_element(sorted, sorted + Kept / 2, sorted + Kept);
  return sorted[Kept / 2];
}

}  // namespace windows
