// From a melody file's bytes to a tone script: the file read as MIDI or as
// an RTTTL ringtone, the notes chosen, one voice taken and written as
// lines, all in one pass as the notes are read.  What the import keeps is
// the notes sounding at a moment and a summary of its warnings, however
// long the melody: a melody of a day (the most imported) takes no more
// memory than one of a minute.
#pragma once

#include <string>
#include <vector>

#include "import_warnings.h"
#include "melody.h"
#include "script_lines.h"

namespace melody {

// MIDI's channel of percussion: its keys name drums, not pitches.
constexpr int DrumChannel = 10;

// The longest melody imported, a day: a longer one (a damaged file's note
// of ten thousand hours) would give a script of millions of lines.
constexpr int64_t LongestMelodySeconds = 24 * 3600;

struct ImportSettings {
  int track = 0;      // 1 and up: only that track of a MIDI file; 0: all
  int channel = 0;    // 1 to 16: only that channel; 0: all but the drums
  int transpose = 0;  // semitones
  bool legato = false;
};

// What a pass over the melody found.
struct Imported {
  std::string name;         // the tune's, if the file names it
  unsigned long notes = 0;  // TONE lines of notes
};

// One pass over `bytes`: the script's text to `out` (none: the melody is
// only read and checked) as it is made, the warnings to `warnings`.  False
// with `problem` set when the file is not a melody the import reads, lasts
// more than a day, or gives no notes with `settings`; what went to `out`
// before is then no script.
bool StreamMelody(const std::string& bytes, const ImportSettings& settings,
                  TextSink* out, WarningLog* warnings, Imported* imported,
                  Problem* problem);

struct ImportResult {
  std::string script;
  std::string name;
  unsigned long notes = 0;
  // One for each kind (import_warnings.h).
  std::vector<Warning> warnings;
};

// The whole script in memory, for callers without files (the studio).
bool ImportMelody(const std::string& bytes, const ImportSettings& settings,
                  ImportResult* result, Problem* problem);

}  // namespace melody
