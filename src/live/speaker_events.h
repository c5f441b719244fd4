// The hand-over of tone changes from the player's thread to the audio
// callback: a single-producer single-consumer ring of timed events.
//
// Neither side waits for the other here.  The callback places each change at
// the sample that corresponds to its time, so every tone lasts as long as
// its wait, whatever the callback's buffer boundaries.
//
// A change that falls within `mergeWindow` of the newest one still waiting
// in the ring (zero-length lines: the same time) replaces that one's pitch
// instead of taking a slot of its own, so a burst of thousands of changes
// at one moment takes one slot and the pitch heard after it is the last
// one's.  The consumer reads a slot's pitch only after it has claimed the
// slot, so a merge either reaches it or is pushed anew, never lost.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace live {

struct SpeakerEvent {
  int64_t Time;      // CLOCK_MONOTONIC nanoseconds when the change sounds.
  uint16_t Divisor;  // The timer divisor, 0 for silence.
};

enum class PushResult { Pushed, Merged, Full };

template <std::size_t Capacity>
class SpeakerEventRing {
  static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

 public:
  // Player's thread only.  Full: the callback has not taken enough events
  // yet, and this one is not in the ring.
  PushResult Push(const SpeakerEvent& event, int64_t mergeWindow = 0) {
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (pushedAny_ && event.Time >= groupTime_ &&
        event.Time - groupTime_ < mergeWindow) {
      slots_[(tail - 1) % Capacity].Divisor.store(event.Divisor);
      if (claimed_.load() <= tail - 1) return PushResult::Merged;
    }
    if (tail - head_.load(std::memory_order_acquire) == Capacity) {
      return PushResult::Full;
    }
    Slot& slot = slots_[tail % Capacity];
    slot.Time = event.Time;
    slot.Divisor.store(event.Divisor, std::memory_order_relaxed);
    tail_.store(tail + 1, std::memory_order_release);
    pushedAny_ = true;
    groupTime_ = event.Time;
    return PushResult::Pushed;
  }

  // Player's thread: true when the callback has taken every event.
  bool Empty() const {
    return head_.load(std::memory_order_acquire) ==
           tail_.load(std::memory_order_relaxed);
  }

  // How many events were pushed (player's thread) and taken (callback):
  // an event's index counts the events pushed before it.
  std::size_t PushedCount() const {
    return tail_.load(std::memory_order_relaxed);
  }
  std::size_t TakenCount() const {
    return head_.load(std::memory_order_relaxed);
  }

  // Callback only: the time of the oldest event, left in the ring.
  bool PeekTime(int64_t* time) const {
    std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    *time = slots_[head % Capacity].Time;
    return true;
  }

  // Callback only: takes the event PeekTime gave and gives its pitch.
  uint16_t Pop() {
    std::size_t head = head_.load(std::memory_order_relaxed);
    claimed_.store(head + 1);
    uint16_t divisor = slots_[head % Capacity].Divisor.load();
    head_.store(head + 1, std::memory_order_release);
    return divisor;
  }

  // Callback only: the oldest event, taken.  False when there is none.
  bool Take(SpeakerEvent* event) {
    if (!PeekTime(&event->Time)) return false;
    event->Divisor = Pop();
    return true;
  }

 private:
  struct Slot {
    int64_t Time;  // Written by Push before the slot is published.
    std::atomic<uint16_t> Divisor{0};
  };

  Slot slots_[Capacity];
  // Events before `claimed_` are the callback's: it reads a slot's pitch
  // after claiming it, and frees the slot (head_) after reading.
  std::atomic<std::size_t> claimed_{0};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
  // Player's thread only: the time of the newest pushed event.
  bool pushedAny_ = false;
  int64_t groupTime_ = 0;
};

}  // namespace live
