// The tone script of one voice, line by line as the voice goes: one TONE
// line per note, its pitch the speaker's nearest, its length in the
// script's 10 ms units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import_warnings.h"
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

class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void Take(const ScriptLine& line) = 0;
  virtual void Finish() {}
};

// The melody's clock, which the reader sets before the first note.
struct MelodyClock {
  int64_t unitsPerSecond = 1;
};

// The lines of the voice's stretches (after ShortNotes, short_notes.h).
// Each line ends at its stretch's end rounded to 10 ms, halves up, in
// whole numbers, so lengths never add up to a drift.  Notes out of the
// speaker's range move by octaves, with a warning.
class ScriptLines : public SegmentSink {
 public:
  ScriptLines(const MelodyClock* clock, const ScriptSettings& settings,
              WarningLog* warnings, LineSink* out)
      : clock_(clock), settings_(settings), warnings_(warnings), out_(out) {}

  void Take(const Segment& segment) override;
  void Finish() override;
  // TONE lines of notes so far.
  unsigned long Notes() const { return notes_; }

 private:
  int KeyFor(const Segment& segment);
  void AddUnits(ScriptLine line, long units, bool continuesLast);
  void Push(const ScriptLine& line);
  void Emit(const ScriptLine& line);

  const MelodyClock* clock_;
  ScriptSettings settings_;
  WarningLog* warnings_;
  LineSink* out_;
  long endUnits_ = 0;
  unsigned long notes_ = 0;
  // The last line, which the next may lengthen.
  ScriptLine last_;
  bool haveLast_ = false;
};

// The 10 ms units at `time`, exact halves up.
long UnitsAt(Time time, int64_t unitsPerSecond);

// Where the text goes.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
};

// "TONE 440 50\r\n" lines.
class ScriptText : public LineSink {
 public:
  explicit ScriptText(TextSink* out) : out_(out) {}
  void Take(const ScriptLine& line) override;

 private:
  TextSink* out_;
};

// "A4 (440.00 Hz)".
std::string NoteName(int key);

// Where a note is for a message: its place in a ringtone, or its track and
// time in a MIDI file ("track 2, 1.250 s").
std::string PlaceOf(const SourceNote& note, int64_t unitsPerSecond);

}  // namespace melody
