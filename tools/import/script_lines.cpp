/*
 * Turns one voice's segments into script lines and their text. ScriptLines first has JoinShort
 * hand stretches under 10 ms to their neighbours, then rounds each segment's end to whole units,
 * picks a frequency and lets AddUnits split what is too long for one line. RangeMoves collects the
 * keys that had to change octave during that loop, and its warnings are written after it, behind
 * those about short notes. ScriptText only formats the finished lines.
 */
#include "script_lines.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "speaker_pitch.h"

namespace melody {

namespace {

// Shorter than one unit of the script, with room for rounding in the
// seconds computed from ticks.
constexpr double ShortestSeconds = 0.01 - 1e-9;

// The small allowance in the limit matters for stretches of exactly 10 ms: 0.03 - 0.02 comes out
// slightly under 0.01 in a double.
bool TooShort(const Segment& segment) {
  return segment.end - segment.start < ShortestSeconds;
}

std::string Milliseconds(const Segment& segment) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms",
                (segment.end - segment.start) * 1000.0);
  return text;
}

// For notes only: a rest's index is 0 and does not point to a note of its own, so the callers test
// `rest` first.
void Joined(const std::vector<SourceNote>& notes, const Segment& segment,
            const char* where, std::vector<Warning>* warnings) {
  warnings->push_back({PlaceOf(notes[segment.note]),
                       NoteName(segment.key) + " lasts " +
                           Milliseconds(segment) +
                           ", less than the script's 10 ms: " + where});
}

// Adds `segment`, or lengthens the last one when it goes on (the same
// note heard again after a short one that joined it, a rest after a rest).
void PushOrExtend(std::vector<Segment>* kept, const Segment& segment) {
  if (!kept->empty()) {
    Segment& last = kept->back();
    // Notes are compared by index, not by key, so two notes of one pitch struck in turn stay two
    // TONE lines.
    bool same =
        last.rest ? segment.rest : (!segment.rest && last.note == segment.note);
    if (same) {
      last.end = segment.end;
      return;
    }
  }
  kept->push_back(segment);
}

// Gives the short stretches' time to their neighbours.
std::vector<Segment> JoinShort(const std::vector<SourceNote>& notes,
                               std::vector<Segment> voice,
                               std::vector<Warning>* warnings) {
  std::vector<Segment> kept;
  // Each branch passes the whole stretch on, so the kept segments still follow each other without
  // gaps and later times do not shift.
  for (std::size_t i = 0; i < voice.size(); ++i) {
    Segment segment = voice[i];
    bool noteBefore = !kept.empty() && !kept.back().rest;
    bool noteAfter = i + 1 < voice.size() && !voice[i + 1].rest;
    if (!TooShort(segment)) {
      PushOrExtend(&kept, segment);
    } else if (segment.rest ? !kept.empty() : noteBefore) {
      if (!segment.rest)
        Joined(notes, segment, "joined to the note before", warnings);
      kept.back().end = segment.end;
    } else if (i + 1 < voice.size() && (segment.rest || noteAfter)) {
      if (!segment.rest)
        Joined(notes, segment, "joined to the note after", warnings);
      // The next segment is lengthened before its own turn, so short notes at the start add up:
      // after 4 ms and 4 ms the second counts as 8 ms, still short, and passes its time on again.
      voice[i + 1].start = segment.start;
    } else {
      if (!segment.rest) Joined(notes, segment, "left out", warnings);
      // A short note with no note on either side becomes a rest, so its time is kept and it merges
      // with the rests around it.
      segment.rest = true;
      PushOrExtend(&kept, segment);
    }
  }
  return kept;
}

// Notes moved into the speaker's range, told once for each key.
struct RangeMoves {
  struct Move {
    int count = 0;
    std::string firstPlace;
  };
  // Keyed by the key before the move. The map's order makes the warnings run from the lowest key
  // to the highest.
  std::map<int, Move> byKey;

  int KeyFor(const SourceNote& note, int key) {
    int moved = KeyInRange(key);
    if (moved != key) {
      Move& move = byKey[key];
      if (move.count++ == 0) move.firstPlace = PlaceOf(note);
    }
    return moved;
  }
  void Tell(std::vector<Warning>* warnings) const;
};

void RangeMoves::Tell(std::vector<Warning>* warnings) const {
  for (const auto& [key, move] : byKey) {
    int moved = KeyInRange(key);
    // KeyInRange moves in steps of 12, so the division is exact: key 12 moved to 24 is one octave.
    int octaves = std::abs(moved - key) / 12;
    bool low = moved > key;
    std::string count = move.count == 1 ? ""
                                        : " (" + std::to_string(move.count) +
                                              " notes, the first here)";
    warnings->push_back(
        {move.firstPlace, NoteName(key) +
                              (low ? " is below the 19 Hz the speaker sounds"
                                   : " is above the 20,000 Hz anyone hears") +
                              ": played " + std::to_string(octaves) +
                              (octaves == 1 ? " octave " : " octaves ") +
                              (low ? "up" : "down") + ", as " +
                              NoteName(moved) + count});
  }
}

// Adds `units` to the lines: to the last line when it is `line`'s own
// continuation, WAIT lines beyond what one line holds.
void AddUnits(std::vector<ScriptLine>* lines, ScriptLine line, int units,
              bool continuesLast) {
  if (continuesLast && !lines->empty()) {
    ScriptLine& last = lines->back();
    // A full last line has no room, so `taken` is 0 and all the units go to new lines. These must
    // be WAITs, as a second TONE would start the sound again.
    int room = LongestLineUnits - last.units;
    int taken = units < room ? units : room;
    last.units += taken;
    units -= taken;
    line.wait = true;
  }
  // Only the first line can be a TONE: 14,000 units become 6553, then waits of 6553 and 894.
  while (units > 0) {
    line.units = units < LongestLineUnits ? units : LongestLineUnits;
    units -= line.units;
    lines->push_back(line);
    line.wait = true;
  }
}

}  // namespace

std::vector<ScriptLine> ScriptLines(const std::vector<SourceNote>& notes,
                                    std::vector<Segment> voice,
                                    const ScriptSettings& settings,
                                    std::vector<Warning>* warnings) {
  std::vector<ScriptLine> lines;
  RangeMoves moves;
  long endUnits = 0;
  for (const Segment& segment : JoinShort(notes, std::move(voice), warnings)) {
    long end = std::lround(segment.end * 100.0);
    // Lengths are differences of rounded ends, so rounding errors do not add up. Ends at 14, 28
    // and 42 ms round to 1, 3 and 4, giving 1, 2 and 1 units.
    int units = static_cast<int>(end - endUnits);
    // `endUnits` stays as it is here, so the time goes to the next segment that gets a line.
    if (units <= 0) continue;
    endUnits = end;
    ScriptLine line;
    if (segment.rest && settings.legato) {
      line.wait = true;
      // A rest before the first note has no line to lengthen and becomes a WAIT of its own.
      AddUnits(&lines, line, units, !lines.empty());
      continue;
    }
    line.frequency = segment.rest
                         ? RestFrequency
                         : SpeakerFrequency(EqualTemperedHz(
                               moves.KeyFor(notes[segment.note], segment.key)));
    // The WAIT lines of a long rest carry RestFrequency too, hence the test of `wait`. No note can
    // be mistaken for a rest, since KeyInRange keeps notes at or below 20,000 Hz.
    bool restGoesOn = segment.rest && !lines.empty() && !lines.back().wait &&
                      lines.back().frequency == RestFrequency;
    AddUnits(&lines, line, units, restGoesOn);
  }
  moves.Tell(warnings);
  return lines;
}

std::string ScriptText(const std::vector<ScriptLine>& lines) {
  std::string text;
  text.reserve(lines.size() * 16);
  for (const ScriptLine& line : lines) {
    text += line.wait ? "WAIT " + std::to_string(line.units)
                      : "TONE " + std::to_string(line.frequency) + " " +
                            std::to_string(line.units);
    text += "\r\n";
  }
  return text;
}

std::string NoteName(int key) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%d (%.2f Hz)", NoteLetters(key),
                NoteOctave(key), EqualTemperedHz(key));
  return text;
}

std::string PlaceOf(const SourceNote& note) {
  if (!note.place.empty()) return note.place;
  char text[48];
  std::snprintf(text, sizeof text, "track %d, %.3f s", note.track, note.start);
  return text;
}

}  // namespace melody
