/*
 * Turns MIDI events into timed notes for a sink. A note-on puts the note in two maps: the open
 * notes, found by track, channel and key, and those struck at the current tick, not yet told to
 * the sink. When the tick changes the second map is handed on and emptied; a note-off takes the
 * note out of the first and sends its end.
 */
#include "midi_notes.h"

#include <cstdio>
#include <iterator>

#include "import_warnings.h"

namespace melody {

bool MidiNotes::StartsAtTick(Problem* problem) {
  // The map is ordered by id, so notes start in the order struck. Close takes a note out of both
  // maps, so the lookup in the open notes finds it.
  for (const auto& struck : struckNow_) {
    if (!sink_->Starts(open_.at(struck.second).note, problem)) return false;
  }
  struckNow_.clear();
  return true;
}

// The note is copied first, since erasing the entry ends it. One struck at this same tick has not
// been handed on, and dropping it here means the sink never hears of it.
bool MidiNotes::Close(std::map<Sounding, Open>::iterator open,
                      Problem* problem) {
  Open closed = open->second;
  open_.erase(open);
  if (closed.tick == tick_) {
    struckNow_.erase(closed.note.id);  // it lasts no time
    return true;
  }
  closed.note.end = timing_->At(tick_);
  return sink_->Ends(closed.note, problem);
}

// The caller has already closed this key, so its place in the map is free. The limit is tested
// before adding: 10,000 may sound, the next is refused.
bool MidiNotes::Strike(int track, const MidiEvent& event, Problem* problem) {
  if (open_.size() >= MostNotesSounding) {
    char where[64];
    std::snprintf(where, sizeof where, "track %d, %.3f s", track,
                  static_cast<double>(timing_->At(tick_)) /
                      static_cast<double>(timing_->UnitsPerSecond()));
    problem->where = where;
    problem->why = "more than " + Counted(MostNotesSounding) +
                   " notes sound at once; a melody read here has fewer";
    return false;
  }
  Open open;
  open.tick = tick_;
  open.note.start = timing_->At(tick_);
  open.note.key = event.key;
  open.note.track = track;
  open.note.channel = event.channel + 1;
  open.note.id = struck_++;
  Sounding sounding{track, event.channel, event.key};
  open_.emplace(sounding, open);
  struckNow_.emplace(open.note.id, sounding);
  return true;
}

bool MidiNotes::Event(int track, const MidiEvent& event, Problem* problem) {
  // The waiting starts go out before the tick moves on, and so before any later end.
  if (event.tick != tick_) {
    if (!StartsAtTick(problem)) return false;
    tick_ = event.tick;
  }
  switch (event.kind) {
    case MidiEvent::NoteOn:
    case MidiEvent::NoteOff: {
      // A note-off for a key that is not sounding finds nothing and is passed over.
      auto sounding = open_.find({track, event.channel, event.key});
      if (sounding != open_.end() && !Close(sounding, problem)) return false;
      if (event.kind == MidiEvent::NoteOff || event.velocity == 0) return true;
      return Strike(track, event, problem);
    }
    case MidiEvent::Tempo:
      timing_->Tempo(tick_, event.microseconds);
      return true;
    case MidiEvent::EndOfTrack:
      return TrackEnds(track, problem);
    default:
      return true;
  }
}

bool MidiNotes::TrackEnds(int track, Problem* problem) {
  auto open = open_.lower_bound({track, 0, 0});
  while (open != open_.end() && std::get<0>(open->first) == track) {
    // The next entry is found before Close erases this one, which would leave the iterator
    // invalid.
    auto next = std::next(open);
    if (!Close(open, problem)) return false;
    open = next;
  }
  return true;
}

bool MidiNotes::Finish(Problem* problem) {
  return StartsAtTick(problem) && sink_->Finish(NoteSink::NoEnd, problem);
}

}  // namespace melody
