/*
 * Keeps the entries in a ring, where the write position follows from first_ and count_.
 */
#include "platform/posix/key_queue.h"

namespace posix {

void KeyQueue::Push(KeyEntry key) {
  if (count_ == Capacity) return;
  entries_[(first_ + count_) % Capacity] = key;
  ++count_;
}

KeyEntry KeyQueue::Pop() {
  KeyEntry key = entries_[first_];
  first_ = (first_ + 1) % Capacity;
  --count_;
  return key;
}

}  // namespace posix
