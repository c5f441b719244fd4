// The notes of a melody as a reader hands them on, one at a time in the
// order they sound, and what the import says about the file: a problem
// that refuses it, warnings that do not.
#pragma once

#include <cstdint>
#include <string>

namespace melody {

// A moment of the melody, counted in units of its clock: the reader
// chooses how many units make a second so that every note of the file
// starts and ends on a whole unit (a MIDI file's ticks times its tempos, a
// ringtone's sixty-fourths of a beat), and times add and round exactly.
using Time = int64_t;

// Key numbers count semitones as MIDI does: 69 is A4 (440 Hz), 60 is C4.
struct SourceNote {
  Time start = 0;
  Time end = 0;  // known once the note has ended
  int key = 0;
  int track = 1;    // 1 for the first track of the file
  int channel = 1;  // 1 to 16
  // A ringtone's note: its line and column (from 1), as messages name it;
  // 0 for a MIDI file's notes, which are named by track and time.
  int line = 0;
  int column = 0;
  // The order struck, from 0: of equal keys sounding together the voice
  // takes the one struck last.
  uint64_t id = 0;
};

// Why a file is refused: `where` names the place ("byte 122", "1:17"),
// `why` the reason.
struct Problem {
  std::string where;
  std::string why;
};

// Something the import did that the user may not expect; `where` as above
// or a track and time ("track 2, 1.250 s").
struct Warning {
  std::string where;
  std::string text;
};

// Where a reader hands the notes on: first its clock, then every note's
// start and end in the order of their times (at the same moment the notes
// that end before those that start), a note that lasts no time not at all,
// then the end.  A false return (a limit passed, `problem` set) ends the
// reading.
class NoteSink {
 public:
  virtual ~NoteSink() = default;
  // `unitsPerSecond` of every Time handed on.
  virtual void Clock(int64_t unitsPerSecond) = 0;
  virtual bool Starts(const SourceNote& note, Problem* problem) = 0;
  // The note as it started, its end set.
  virtual bool Ends(const SourceNote& note, Problem* problem) = 0;
  // The melody ends at `end` (a ringtone's final pause goes on to it), or
  // with its last note for NoEnd.
  virtual bool Finish(Time end, Problem* problem) = 0;
  static constexpr Time NoEnd = -1;
};

}  // namespace melody
