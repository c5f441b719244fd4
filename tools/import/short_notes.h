// The voice's stretches shorter than the script's 10 ms given to their
// neighbours, as the voice goes: a short note joins the note before it or
// the one after it (with a warning), a short rest the stretch before it
// (silently: a gap between notes played detached).
#pragma once

#include "import_warnings.h"
#include "script_lines.h"
#include "top_voice.h"

namespace melody {

class ShortNotes : public SegmentSink {
 public:
  ShortNotes(const MelodyClock* clock, WarningLog* warnings, SegmentSink* out)
      : clock_(clock), warnings_(warnings), out_(out) {}

  void Take(const Segment& segment) override;
  void Finish() override;

 private:
  bool TooShort(const Segment& segment) const;
  void Joined(const Segment& segment, const char* kind, const char* where);
  // Decides the stretch waiting, `next` the one after it, if any.
  void Decide(Segment* next);
  void Keep(const Segment& segment);

  const MelodyClock* clock_;
  WarningLog* warnings_;
  SegmentSink* out_;
  // The stretch that waits for the one after it.
  Segment waiting_;
  bool haveWaiting_ = false;
  // The last stretch kept, which the next may lengthen.
  Segment kept_;
  bool haveKept_ = false;
};

}  // namespace melody
