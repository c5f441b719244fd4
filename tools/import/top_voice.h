// One voice from many: at each moment the highest note sounding, worked
// out as the notes arrive, keeping only those sounding.
#pragma once

#include <map>
#include <utility>

#include "melody.h"

namespace melody {

// A stretch of the voice: a note (or the part of one that is the highest
// while it sounds) or a rest between notes.
struct Segment {
  Time start = 0;
  Time end = 0;
  bool rest = false;
  int key = 0;
  // The note that sounds here; a note heard in two stretches (a higher one
  // sounding in between) gives two segments of the same note.
  SourceNote note;
};

// Where the stretches go, one after the other.
class SegmentSink {
 public:
  virtual ~SegmentSink() = default;
  virtual void Take(const Segment& segment) = 0;
  virtual void Finish() = 0;
};

// The voice of the notes handed to it, from the start of the file (a rest
// before the first note) to the end of the last note or the end the reader
// gives, every moment covered once, to `out`.  Of keys sounding together
// the highest, of equal keys the one struck last.
class TopVoice : public NoteSink {
 public:
  explicit TopVoice(SegmentSink* out) : out_(out) {}

  void Clock(int64_t) override {}
  bool Starts(const SourceNote& note, Problem* problem) override;
  bool Ends(const SourceNote& note, Problem* problem) override;
  bool Finish(Time end, Problem* problem) override;

 private:
  void AdvanceTo(Time time);
  void Extend(const Segment& segment);

  SegmentSink* out_;
  // Sounding notes by key, then by the order struck.
  std::map<std::pair<int, uint64_t>, SourceNote> sounding_;
  Time from_ = 0;
  // The last stretch, which the next one may continue.
  Segment last_;
  bool haveLast_ = false;
};

}  // namespace melody
