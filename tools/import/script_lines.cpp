/*
 * Turns the voice's stretches into script lines, and those lines into text. ScriptLines::Take
 * measures each stretch between rounded end times, picks its frequency and leaves it to AddUnits
 * to lengthen the last line or split a long one. The newest line is held back in last_, since the
 * next stretch may still lengthen it, so only Finish lets the final one out. NoteName and PlaceOf
 * word the notes and places for warnings.
 */
#include "script_lines.h"

#include <cstdio>
#include <cstdlib>

#include "speaker_pitch.h"

namespace melody {

long UnitsAt(Time time, int64_t unitsPerSecond) {
  // Adding half a unit before the truncating division rounds halves up: 15 at 1000 per second
  // gives (3000 + 1000) / 2000 = 2. The 128 bits keep time * 200 from overflowing.
  __int128 twice = static_cast<__int128>(time) * 200 + unitsPerSecond;
  return static_cast<long>(twice / (2 * static_cast<__int128>(unitsPerSecond)));
}

// Moves a key out of the speaker's range by octaves, and says so.
int ScriptLines::KeyFor(const Segment& segment) {
  int key = segment.key;
  int moved = KeyInRange(key);
  if (moved == key) return key;
  warnings_->Add("range " + std::to_string(key), segment.note.start, [&] {
    // KeyInRange moves 12 keys at a time, so the division is exact: 140 moved to 128 is 1 octave.
    int octaves = std::abs(moved - key) / 12;
    bool low = moved > key;
    std::string how = std::string(low ? "below the 19 Hz the speaker sounds"
                                      : "above the 20,000 Hz anyone hears") +
                      ": played " + std::to_string(octaves) +
                      (octaves == 1 ? " octave " : " octaves ") +
                      (low ? "up" : "down") + ", as " + NoteName(moved);
    return WarningText{{PlaceOf(segment.note, clock_->unitsPerSecond),
                        NoteName(key) + " is " + how},
                       "notes of " + NoteName(key) + ", " + how};
  });
  return moved;
}

void ScriptLines::Emit(const ScriptLine& line) {
  // Rests and WAIT lines are left out, so a note split over several lines counts once.
  if (!line.wait && line.frequency != RestFrequency) ++notes_;
  out_->Take(line);
}

void ScriptLines::Push(const ScriptLine& line) {
  if (haveLast_) Emit(last_);
  last_ = line;
  haveLast_ = true;
}

// Adds `units` to the lines: to the last line when it is `line`'s own
// continuation, WAIT lines beyond what one line holds.
void ScriptLines::AddUnits(ScriptLine line, long units, bool continuesLast) {
  if (continuesLast && haveLast_) {
    long room = LongestLineUnits - last_.units;
    long taken = units < room ? units : room;
    last_.units += static_cast<int>(taken);
    units -= taken;
    line.wait = true;
  }
  while (units > 0) {
    line.units =
        static_cast<int>(units < LongestLineUnits ? units : LongestLineUnits);
    units -= line.units;
    Push(line);
    line.wait = true;
  }
}

void ScriptLines::Take(const Segment& segment) {
  long end = UnitsAt(segment.end, clock_->unitsPerSecond);
  long units = end - endUnits_;
  // endUnits_ stays as it was, so the time of a stretch that reaches no new unit goes to the
  // stretch after it.
  if (units <= 0) return;
  endUnits_ = end;
  ScriptLine line;
  if (segment.rest && settings_.legato) {
    line.wait = true;
    AddUnits(line, units, true);
    return;
  }
  line.frequency = segment.rest
                       ? RestFrequency
                       : SpeakerFrequency(EqualTemperedHz(KeyFor(segment)));
  // Only a rest may lengthen the last line here: a note gets its own TONE even at the same
  // frequency, so one struck again stays apart.
  bool restGoesOn = segment.rest && haveLast_ && !last_.wait &&
                    last_.frequency == RestFrequency;
  AddUnits(line, units, restGoesOn);
}

void ScriptLines::Finish() {
  if (haveLast_) Emit(last_);
  haveLast_ = false;
  out_->Finish();
}

void ScriptText::Take(const ScriptLine& line) {
  // Two ints of at most 11 characters each fit, so the text is never cut and length is what was
  // written.
  char text[48];
  int length = line.wait
                   ? std::snprintf(text, sizeof text, "WAIT %d\r\n", line.units)
                   : std::snprintf(text, sizeof text, "TONE %d %d\r\n",
                                   line.frequency, line.units);
  out_->Write(std::string_view(text, static_cast<std::size_t>(length)));
}

std::string NoteName(int key) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%d (%.2f Hz)", NoteLetters(key),
                NoteOctave(key), EqualTemperedHz(key));
  return text;
}

std::string PlaceOf(const SourceNote& note, int64_t unitsPerSecond) {
  if (note.line > 0) {
    return std::to_string(note.line) + ":" + std::to_string(note.column);
  }
  char text[64];
  std::snprintf(
      text, sizeof text, "track %d, %.3f s", note.track,
      static_cast<double>(note.start) / static_cast<double>(unitsPerSecond));
  return text;
}

}  // namespace melody
