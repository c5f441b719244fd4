// The notes a melody file gives, before one voice is taken from them, and
// what the import says about the file: a problem that refuses it, warnings
// that do not.
#pragma once

#include <string>
#include <vector>

namespace melody {

// Key numbers count semitones as MIDI does: 69 is A4 (440 Hz), 60 is C4.
struct SourceNote {
  double start = 0.0;  // seconds from the start of the file
  double end = 0.0;
  int key = 0;
  int track = 1;    // 1 for the first track of the file
  int channel = 1;  // 1 to 16
  // Where the note is in the file, as messages name it: "1:17" (line and
  // column of a ringtone) or "" (a MIDI file's notes are named by time).
  std::string place;
};

// Why a file is refused: `where` names the place ("byte 122", "1:17"),
// `why` the reason.
struct Problem {
  std::string where;
  std::string why;
};

// Something the import did that the user may not expect; `where` as above
// or a time ("1.25 s").
struct Warning {
  std::string where;
  std::string text;
};

struct Melody {
  std::vector<SourceNote> notes;
  // The ringtone's name, or the first track name of a MIDI file.
  std::string name;
};

}  // namespace melody
