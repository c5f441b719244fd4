// From a melody file's bytes to a tone script: the file read as MIDI or as
// an RTTTL ringtone, the notes chosen, one voice taken and written as
// lines.
#pragma once

#include <string>
#include <vector>

#include "melody.h"

namespace melody {

// MIDI's channel of percussion: its keys name drums, not pitches.
constexpr int DrumChannel = 10;

struct ImportSettings {
  int track = 0;      // 1 and up: only that track of a MIDI file; 0: all
  int channel = 0;    // 1 to 16: only that channel; 0: all but the drums
  int transpose = 0;  // semitones
  bool legato = false;
};

struct ImportResult {
  std::string script;
  std::string name;  // the tune's, if the file names it
  int notes = 0;     // TONE lines of notes
  std::vector<Warning> warnings;
};

// The script for `bytes`; false with `problem` set when the file is not a
// melody the import reads, or gives no notes with `settings`.
bool ImportMelody(const std::string& bytes, const ImportSettings& settings,
                  ImportResult* result, Problem* problem);

}  // namespace melody
