/*
 * Keeps copies of the synth in a ring, in rising sample order: noting overwrites the oldest once
 * full, restoring drops the later ones.
 */
#include "live/sound_engine_history.h"

#include <limits>

namespace live {

void SynthHistory::Note(int64_t sample, const synth::SquareSynth& synth) {
  if (count_ > 0 && Newest().Sample == sample) {
    Newest().Synth.emplace(synth);
    return;
  }
  entries_[next_].Sample = sample;
  entries_[next_].Synth.emplace(synth);
  next_ = (next_ + 1) % Capacity;
  if (count_ < Capacity) ++count_;
}

int64_t SynthHistory::RestoreAtOrBefore(
    int64_t sample, std::optional<synth::SquareSynth>* synth) {
  while (count_ > 0 && Newest().Sample > sample) {
    next_ = (next_ + Capacity - 1) % Capacity;
    --count_;
  }
  if (count_ == 0) return -1;
  // Copied, so the entry stays for another restore at this sample.
  synth->emplace(*Newest().Synth);
  return Newest().Sample;
}

int64_t SynthHistory::Oldest() const {
  if (count_ == 0) return std::numeric_limits<int64_t>::max();
  // When full with next_ at 3, (3 + 256 - 256) % 256 gives 3, the slot overwritten next.
  return entries_[(next_ + Capacity - count_) % Capacity].Sample;
}

}  // namespace live
