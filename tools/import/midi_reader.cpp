/*
 * Checks a MIDI file from end to end before the first note goes out, then merges its tracks into
 * one stream of events. The merge keeps one waiting event per track in a queue; the earliest is
 * taken, given to MidiNotes, and replaced by the next of its track. MidiNotes makes notes of them
 * for the sink.
 */
#include "midi_reader.h"

#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "midi_notes.h"
#include "midi_structure.h"
#include "midi_timing.h"

namespace melody {

namespace {

// Where the header's format and division are.
constexpr const char* AfterHeader = "byte 14";

bool TimesItsNotes(const MidiHeader& header, const MidiTiming& timing,
                   Problem* problem) {
  // Set ahead for both refusals, and cleared once the header passes.
  problem->where = AfterHeader;
  if (header.format > 1) {
    problem->why = "format " + std::to_string(header.format) +
                   " (independent sequences) is not read; formats 0 and 1 are";
    return false;
  }
  if (!timing.Valid()) {
    problem->why = "the header's time division " +
                   std::to_string(header.division) +
                   " times nothing (0 ticks, or an unknown SMPTE frame rate)";
    return false;
  }
  problem->where.clear();
  return true;
}

// Each track's next event, the earliest first (of the same tick, the first
// track's).
class TrackMerge {
 public:
  TrackMerge(const std::string& bytes, const std::vector<TrackSpan>& spans) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
      cursors_.emplace_back(bytes, spans[i], static_cast<int>(i) + 1);
    }
    next_.resize(spans.size());
  }

  // Reads the first event of every track; the tracks without any end.
  bool Start(MidiNotes* notes, Problem* problem) {
    // The first event of each track must be queued before Run takes any, or a track's early events
    // would come late.
    for (std::size_t i = 0; i < cursors_.size(); ++i) {
      if (!Advance(i, notes, problem)) return false;
    }
    return true;
  }

  // Hands every event on in order.
  bool Run(MidiNotes* notes, Problem* problem) {
    while (!order_.empty()) {
      std::size_t track = order_.top().second;
      order_.pop();
      // The event is handed on before Advance, which overwrites its slot with the track's next
      // one.
      if (!notes->Event(static_cast<int>(track) + 1, next_[track], problem) ||
          !Advance(track, notes, problem)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool Advance(std::size_t track, MidiNotes* notes, Problem* problem) {
    if (cursors_[track].Next(&next_[track], problem)) {
      order_.push({next_[track].tick, track});
      return true;
    }
    // The structure was checked: the track has only ended.
    return notes->TrackEnds(static_cast<int>(track) + 1, problem);
  }

  std::vector<TrackEvents> cursors_;
  std::vector<MidiEvent> next_;
  using Entry = std::pair<long, std::size_t>;
  // The smallest pair is on top, by tick and then by track index: (96, 0) comes before (96, 1),
  // and that before (97, 0).
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> order_;
};

}  // namespace

// The check also finds the name. It has read these same chunks without failing, so the second
// reading, which fetches the header and spans, needs no test. The clock is sent before any note,
// as the sink measures times by it.
bool ReadMidi(const std::string& bytes, NoteSink* sink, std::string* name,
              Problem* problem) {
  if (!CheckMidiStructure(bytes, problem, name)) return false;
  MidiHeader header;
  std::vector<TrackSpan> spans;
  ReadMidiChunks(bytes, &header, &spans, problem);
  MidiTiming timing(static_cast<uint16_t>(header.division));
  if (!TimesItsNotes(header, timing, problem)) return false;
  sink->Clock(timing.UnitsPerSecond());
  MidiNotes notes(&timing, sink);
  TrackMerge merge(bytes, spans);
  return merge.Start(&notes, problem) && merge.Run(&notes, problem) &&
         notes.Finish(problem);
}

}  // namespace melody
