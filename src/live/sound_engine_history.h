// The synth's state at recent stream samples, so that a rewrite of samples
// written already can start anywhere in what is still open to one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "synth/square_synth.h"

namespace live {

class SynthHistory {
 public:
  // A state every 5 ms of stream and one at every change: a rewrite renders
  // at most this much again before its first sample.
  static constexpr std::size_t Spacing = 240;
  // Enough for 1.2 s of a steady tone, or 250 ms of changes every 5 ms: a
  // rewrite never reaches back further than the latter.
  static constexpr std::size_t Capacity = 256;

  void Clear() { count_ = 0; }

  // The synth as it is before it renders stream sample `sample`; samples
  // are noted in rising order (a rewrite drops the later ones first).
  void Note(int64_t sample, const synth::SquareSynth& synth);

  // Drops the states after `sample`, restores the newest one left into
  // `synth` and gives its stream sample; -1 when none is left.
  int64_t RestoreAtOrBefore(int64_t sample,
                            std::optional<synth::SquareSynth>* synth);

  // The oldest sample a state is kept for (INT64_MAX when none).
  int64_t Oldest() const;

 private:
  struct Entry {
    int64_t Sample = 0;
    std::optional<synth::SquareSynth> Synth;
  };
  Entry& Newest() { return entries_[(next_ + Capacity - 1) % Capacity]; }

  Entry entries_[Capacity];
  std::size_t next_ = 0;   // The slot the next state goes into.
  std::size_t count_ = 0;  // States kept, newest at next_ - 1.
};

}  // namespace live
