/*
 * Merges stretches shorter than 10 ms into their neighbours before they become lines. Two
 * stretches are held: waiting_, whose fate depends on the one after it, and kept_, already decided
 * but still open to lengthening. Take decides the waiting stretch once the next is known, and
 * Finish decides the last one with no next, then passes on what is kept.
 */
#include "short_notes.h"

#include <cstdio>

namespace melody {

bool ShortNotes::TooShort(const Segment& segment) const {
  // Multiplying keeps this in whole numbers: at 1,000,000 per second a length of 10,000 is not too
  // short, 9,999 is.
  return (segment.end - segment.start) * 100 < clock_->unitsPerSecond;
}

void ShortNotes::Joined(const Segment& segment, const char* kind,
                        const char* where) {
  int64_t unitsPerSecond = clock_->unitsPerSecond;
  warnings_->Add(kind, segment.start, [&] {
    char length[32];
    std::snprintf(length, sizeof length, "%.1f ms",
                  static_cast<double>(segment.end - segment.start) * 1000.0 /
                      static_cast<double>(unitsPerSecond));
    std::string why = std::string("less than the script's 10 ms: ") + where;
    return WarningText{
        {PlaceOf(segment.note, unitsPerSecond),
         NoteName(segment.key) + " lasts " + length + ", " + why},
        "notes last " + why};
  });
}

// Adds `segment`, or lengthens the last one kept when it goes on (the
// same note heard again after a short one that joined it, a rest after a
// rest).
void ShortNotes::Keep(const Segment& segment) {
  if (haveKept_) {
    // Notes are compared by id, not key, so the same key struck again stays a stretch of its own.
    bool same = kept_.rest ? segment.rest
                           : !segment.rest && kept_.note.id == segment.note.id;
    if (same) {
      kept_.end = segment.end;
      return;
    }
    out_->Take(kept_);
  }
  kept_ = segment;
  haveKept_ = true;
}

void ShortNotes::Decide(Segment* next) {
  Segment segment = waiting_;
  bool noteBefore = haveKept_ && !kept_.rest;
  bool noteAfter = next != nullptr && !next->rest;
  if (!TooShort(segment)) {
    // A short rest joins whatever was kept, but a short note joins only a note, or it would be
    // lost in a rest.
    Keep(segment);
  } else if (segment.rest ? haveKept_ : noteBefore) {
    if (!segment.rest)
      Joined(segment, "joined before", "joined to the note before");
    kept_.end = segment.end;
  } else if (next != nullptr && (segment.rest || noteAfter)) {
    if (!segment.rest)
      Joined(segment, "joined after", "joined to the note after");
    // The next stretch is judged later with this time included, so two 6 ms notes at the start
    // make one of 12 ms.
    next->start = segment.start;
  } else {
    if (!segment.rest) Joined(segment, "left out", "left out");
    segment.rest = true;
    Keep(segment);
  }
}

void ShortNotes::Take(const Segment& segment) {
  Segment next = segment;
  if (haveWaiting_) Decide(&next);
  // Stores the copy, not `segment`, since Decide may have moved its start back.
  waiting_ = next;
  haveWaiting_ = true;
}

void ShortNotes::Finish() {
  if (haveWaiting_) Decide(nullptr);
  haveWaiting_ = false;
  if (haveKept_) out_->Take(kept_);
  haveKept_ = false;
  out_->Finish();
}

}  // namespace melody
