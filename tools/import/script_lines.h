// The tone script of one voice: one TONE line per note, its pitch the
// speaker's nearest, its length in the script's 10 ms units.
#pragma once

#include <string>
#include <vector>

#include "melody.h"
#include "top_voice.h"

namespace melody {

// A rest's pitch: the highest the speaker sounds, 1,193,181 / 18 =
// 66,288 Hz, far above hearing.  The checker calls it inaudible.
constexpr int RestFrequency = 65535;

// The longest wait one line holds: the player wraps n x 10 ms at 65,536 ms.
constexpr int LongestLineUnits = 6553;

struct ScriptSettings {
  // A rest holds the note before it instead of sounding RestFrequency.
  bool legato = false;
};

struct ScriptLine {
  bool wait = false;  // WAIT n; otherwise TONE frequency n
  int frequency = 0;
  int units = 0;
};

// The lines for `voice` (TopVoice of `notes`).  Each line ends at its
// segment's end rounded to 10 ms, so lengths never add up to a drift; a
// note shorter than 10 ms joins a neighbouring note, a rest shorter than
// that the note before it.  Notes out of the speaker's range move by
// octaves.  What the user may not expect is added to `warnings`.
std::vector<ScriptLine> ScriptLines(const std::vector<SourceNote>& notes,
                                    std::vector<Segment> voice,
                                    const ScriptSettings& settings,
                                    std::vector<Warning>* warnings);

// "TONE 440 50\r\n" lines.
std::string ScriptText(const std::vector<ScriptLine>& lines);

// "A4 (440.00 Hz)".
std::string NoteName(int key);

// Where a note is for a message: its place in a ringtone, or its track and
// time in a MIDI file ("track 2, 1.250 s").
std::string PlaceOf(const SourceNote& note);

}  // namespace melody
