/*
 * Collects notes in ticks while events arrive and turns them into seconds only in Finish, when no
 * tempo change can follow. An open note is held as an index into the list, which stays valid as
 * the list grows. Header has to come before the first tempo, because it replaces the clock.
 */
#include "midi_notes.h"

namespace melody {

bool MidiNotes::Header(int format, int division, std::string* why) {
  timing_ = MidiTiming(static_cast<uint16_t>(division));
  if (format > 1) {
    *why = "format " + std::to_string(format) +
           " (independent sequences) is not read; formats 0 and 1 are";
    return false;
  }
  if (!timing_.Valid()) {
    *why = "the header's time division " + std::to_string(division) +
           " times nothing (0 ticks, or an unknown SMPTE frame rate)";
    return false;
  }
  return true;
}

void MidiNotes::NoteOn(long tick, int channel, int key, int velocity) {
  // Closes the earlier strike first; otherwise the map entry below would be overwritten and that
  // note would never get its end.
  NoteOff(tick, channel, key);
  if (velocity == 0) return;
  open_[{track_, channel, key}] = notes_.size();
  notes_.push_back({tick, -1, key, track_, channel + 1});
}

void MidiNotes::NoteOff(long tick, int channel, int key) {
  auto sounding = open_.find({track_, channel, key});
  if (sounding == open_.end()) return;
  notes_[sounding->second].end = tick;
  open_.erase(sounding);
}

void MidiNotes::Text(int type, const std::string& text) {
  const int SequenceOrTrackName = 3;
  if (type == SequenceOrTrackName && name_.empty()) name_ = text;
}

// A second call at the same track end finds nothing open and changes nothing.
void MidiNotes::EndTrack(long tick) {
  for (const auto& sounding : open_) notes_[sounding.second].end = tick;
  open_.clear();
}

void MidiNotes::Finish(Melody* melody) {
  for (const TickNote& read : notes_) {
    SourceNote note;
    note.start = timing_.Seconds(read.start);
    note.end = timing_.Seconds(read.end);
    note.key = read.key;
    note.track = read.track;
    note.channel = read.channel;
    // Drops notes of no length, such as one struck and released at the same tick.
    if (note.end > note.start) melody->notes.push_back(note);
  }
  melody->name = name_;
}

}  // namespace melody
