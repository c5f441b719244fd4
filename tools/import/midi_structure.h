// The structure of a Standard MIDI File, walked event by event: the header,
// the track chunks (chunks of other kinds skipped, as the standard has
// readers do) and each track's events.  A damaged file is refused with the
// byte and the track where it goes wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "melody.h"

namespace melody {

struct MidiHeader {
  int format = 0;
  int division = 0;
};

// Where a track's events are in the file.
struct TrackSpan {
  std::size_t start = 0;  // the first byte after the chunk's header
  std::size_t end = 0;
};

// The header and the track chunks it announces; false with `problem` set
// when the file ends before them.
bool ReadMidiChunks(const std::string& bytes, MidiHeader* header,
                    std::vector<TrackSpan>* tracks, Problem* problem);

struct MidiEvent {
  enum Kind { NoteOn, NoteOff, Tempo, Text, EndOfTrack, Other };
  Kind kind = Other;
  long tick = 0;
  int channel = 0;  // 0 to 15 as in the file
  int key = 0;
  int velocity = 0;
  long microseconds = 0;  // a tempo's quarter note
  int textType = 0;       // a text meta event's type, 1 to 15
  std::string text;
};

// One track's events in order.
class TrackEvents {
 public:
  // `track` from 1, for messages.
  TrackEvents(const std::string& bytes, const TrackSpan& span, int track)
      : bytes_(&bytes), at_(span.start), end_(span.end), track_(track) {}

  // The next event into `event`; false at the end of the track, or with
  // `problem` set where the track is damaged.
  bool Next(MidiEvent* event, Problem* problem);

 private:
  bool Fail(std::size_t at, const std::string& why, Problem* problem) const;
  bool Ended(const std::string& inside, Problem* problem) const;
  int Byte() { return static_cast<unsigned char>((*bytes_)[at_++]); }
  int Peek() const { return static_cast<unsigned char>((*bytes_)[at_]); }
  bool ReadQuantity(uint32_t* value, const char* inside, Problem* problem);
  bool ReadSized(int status, MidiEvent* event, Problem* problem);
  bool ReadChannelMessage(int status, MidiEvent* event, Problem* problem);

  const std::string* bytes_;
  std::size_t at_;
  std::size_t end_;
  int track_;
  long tick_ = 0;
  int runningStatus_ = 0;
};

// True when `bytes` are a header chunk and the tracks it announces, each a
// sequence of whole events; false with `problem` set otherwise.  `name`,
// when given, takes the first sequence or track name, the tune's.
bool CheckMidiStructure(const std::string& bytes, Problem* problem,
                        std::string* name = nullptr);

}  // namespace melody
