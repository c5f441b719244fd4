/*
 * Follows the highest sounding note through time and passes it on as stretches without gaps. Each
 * start or end first calls AdvanceTo, which gives the time since from_ to the notes sounding until
 * then, and only afterwards changes sounding_. Extend holds the last stretch back to merge it with
 * its continuation, until Finish lets it out.
 */
#include "top_voice.h"

namespace melody {

void TopVoice::Extend(const Segment& segment) {
  if (segment.end <= segment.start) return;
  if (haveLast_ && last_.rest == segment.rest &&
      (segment.rest || last_.note.id == segment.note.id)) {
    last_.end = segment.end;
    return;
  }
  if (haveLast_) out_->Take(last_);
  last_ = segment;
  haveLast_ = true;
}

void TopVoice::AdvanceTo(Time time) {
  if (time <= from_) return;
  Segment segment;
  segment.start = from_;
  segment.end = time;
  if (sounding_.empty()) {
    segment.rest = true;
  } else {
    // The map sorts by key, then id, so its last entry is the highest key and, among equals, the
    // largest id.
    segment.note = sounding_.rbegin()->second;
    segment.key = segment.note.key;
  }
  Extend(segment);
  from_ = time;
}

bool TopVoice::Starts(const SourceNote& note, Problem*) {
  AdvanceTo(note.start);
  sounding_.emplace(std::make_pair(note.key, note.id), note);
  return true;
}

bool TopVoice::Ends(const SourceNote& note, Problem*) {
  AdvanceTo(note.end);
  sounding_.erase({note.key, note.id});
  return true;
}

bool TopVoice::Finish(Time end, Problem*) {
  if (end != NoEnd) AdvanceTo(end);
  if (haveLast_) out_->Take(last_);
  haveLast_ = false;
  out_->Finish();
  return true;
}

}  // namespace melody
