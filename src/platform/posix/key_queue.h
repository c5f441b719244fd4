// The queue of key entries between the terminal and the core, as small as a
// PC's keyboard buffer.
#pragma once

#include <stddef.h>

#include "platform/keyboard.h"

namespace posix {

class KeyQueue {
 public:
  static constexpr size_t Capacity = 16;

  bool Empty() const { return count_ == 0; }

  // A key that finds the queue full is dropped, as on a PC.
  void Push(KeyEntry key);
  // The oldest entry; the queue must not be empty.
  KeyEntry Pop();
  // The same, left in the queue.
  KeyEntry Front() const { return entries_[first_]; }

 private:
  KeyEntry entries_[Capacity] = {};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace posix
