// The hand-over of tone changes from the player's thread to the audio
// callback: a single-producer single-consumer ring of timed events.
//
// Neither side ever waits for the other.  The callback places each change at
// the sample that corresponds to its time, so every tone lasts as long as
// its wait, whatever the callback's buffer boundaries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace posix {

struct SpeakerEvent {
  int64_t Time;      // CLOCK_MONOTONIC nanoseconds when the change sounds.
  uint16_t Divisor;  // The timer divisor, 0 for silence.
};

template <std::size_t Capacity>
class SpeakerEventRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

 public:
  // Player's thread only.  False when the ring is full: the callback has
  // stopped taking events, and the change is dropped.
  bool Push(const SpeakerEvent& event) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    slots_[tail % Capacity] = event;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Callback only: the oldest event, left in the ring.
  bool Peek(SpeakerEvent* event) const {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    *event = slots_[head % Capacity];
    return true;
  }

  // Callback only: removes the event Peek gave.
  void Pop() {
    head_.store(head_.load(std::memory_order_relaxed) + 1,
                std::memory_order_release);
  }

 private:
  SpeakerEvent slots_[Capacity] = {};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace posix
