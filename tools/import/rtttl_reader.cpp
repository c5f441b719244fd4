/*
 * Turns ringtone text into timed notes in one pass from left to right. ReadRtttl takes what stands
 * before the first colon as the name, then one Cursor goes through the defaults and the notes, so
 * each stage starts where the one before stopped. Each note token is completed from the defaults
 * and laid end to end on a running clock. A token that breaks a rule goes to Refuse, which fills
 * in the problem and returns false, and that false travels straight back to the caller; notes read
 * before it stay in the melody.
 */
#include "rtttl_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace melody {

namespace {

// SecondsOf divides by the duration and the tempo. ReadDefault stores only a listed duration and a
// tempo of at least 1, so neither can become zero.
struct Defaults {
  int duration = 4;
  int octave = 6;
  int beatsPerMinute = 63;
};

// Walks the text, keeping the line and column of each token for messages.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  std::size_t Offset() const { return at_; }
  void Advance() { ++at_; }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek()))) {
      ++at_;
    }
  }
  // "LINE:COLUMN" of the byte at `offset`, both from 1.
  std::string Place(std::size_t offset) const {
    auto after =
        std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    std::size_t line = static_cast<std::size_t>(after - lineStarts_.begin());
    return std::to_string(line) + ":" +
           std::to_string(offset - *(after - 1) + 1);
  }
  // The token that starts at `offset`: up to the next comma, colon or
  // blank.
  std::string TokenAt(std::size_t offset) const {
    std::size_t end = offset;
    while (end < text_.size() && text_[end] != ',' && text_[end] != ':' &&
           !std::isspace(static_cast<unsigned char>(text_[end]))) {
      ++end;
    }
    return text_.substr(offset, end - offset);
  }
  // Digits from here on, at most 4 of them; -1 when there are none.
  int Number() {
    // A fifth digit stays unread and trips the caller's next check: "b=12345" reads 1234, then
    // fails at the 5 because no comma or colon follows.
    int value = -1;
    for (int digits = 0; digits < 4 && std::isdigit(Peek()); ++digits) {
      value = (value < 0 ? 0 : value * 10) + (Peek() - '0');
      ++at_;
    }
    return value;
  }

 private:
  // A reference, not a copy: the text must outlive the cursor.
  const std::string& text_;
  std::size_t at_ = 0;
  // The offset of each line's first byte.
  std::vector<std::size_t> lineStarts_{0};
};

// Returns false in every case, so a caller can report and fail in one statement. At a comma, a
// colon or the end of the text the token is empty and the reason stands alone.
bool Refuse(const Cursor& cursor, std::size_t offset, const std::string& why,
            Problem* problem) {
  problem->where = cursor.Place(offset);
  std::string token = cursor.TokenAt(offset);
  problem->why = token.empty() ? why : "\"" + token + "\": " + why;
  return false;
}

bool IsDuration(int value) {
  return value == 1 || value == 2 || value == 4 || value == 8 || value == 16 ||
         value == 32;
}

const char* const DurationRule = "a duration is 1, 2, 4, 8, 16 or 32";

// One "d=4" of the defaults section.
bool ReadDefault(Cursor* cursor, Defaults* defaults, Problem* problem) {
  std::size_t start = cursor->Offset();
  char name = static_cast<char>(std::tolower(cursor->Peek()));
  cursor->Advance();
  cursor->SkipBlanks();
  if (cursor->Peek() != '=') {
    return Refuse(*cursor, start, "a default is d=, o= or b= and a number",
                  problem);
  }
  cursor->Advance();
  cursor->SkipBlanks();
  int value = cursor->Number();
  // The first three branches accept. The later ones are reached only when the value failed, so
  // there the name alone picks the message. A missing number is -1, which fails each range.
  if (name == 'd' && IsDuration(value)) {
    defaults->duration = value;
  } else if (name == 'o' && value >= 0 && value <= 8) {
    defaults->octave = value;
  } else if (name == 'b' && value >= 1) {
    defaults->beatsPerMinute = value;
  } else if (name == 'd') {
    return Refuse(*cursor, start, DurationRule, problem);
  } else if (name == 'o') {
    return Refuse(*cursor, start, "the octave is 0 to 8", problem);
  } else if (name == 'b') {
    return Refuse(*cursor, start, "the tempo is 1 to 9999 beats a minute",
                  problem);
  } else {
    return Refuse(*cursor, start, "a default is d=, o= or b= and a number",
                  problem);
  }
  return true;
}

// The section between the first and the second colon.
bool ReadDefaults(Cursor* cursor, Defaults* defaults, Problem* problem) {
  cursor->SkipBlanks();
  // Peek gives '\0' at the end of the text, so the loop is entered there and the AtEnd check
  // reports it. An empty section ("x::a") skips the loop and keeps the built-in defaults.
  while (cursor->Peek() != ':') {
    if (cursor->AtEnd()) {
      return Refuse(*cursor, cursor->Offset(),
                    "the ringtone ends in its defaults: a colon and the "
                    "notes must follow",
                    problem);
    }
    if (!ReadDefault(cursor, defaults, problem)) return false;
    cursor->SkipBlanks();
    if (cursor->Peek() == ',') {
      cursor->Advance();
      cursor->SkipBlanks();
    } else if (cursor->Peek() != ':') {
      return Refuse(*cursor, cursor->Offset(),
                    "a comma or a colon must follow a default", problem);
    }
  }
  cursor->Advance();
  return true;
}

// Semitones above C of a note letter; -1 for a rest, -2 for no letter.
int SemitoneOf(char letter) {
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
      return 11;
    case 'p':
      return -1;
    default:
      return -2;
  }
}

struct NoteToken {
  int duration = 0;
  int semitone = 0;  // -1 for a rest
  int octave = 0;
  bool dotted = false;
};

// Tells whether a dot was there, so that ReadNoteToken accepts one on either side of the octave
// but not on both.
bool ReadDot(Cursor* cursor, NoteToken* note) {
  if (cursor->Peek() != '.') return false;
  cursor->Advance();
  note->dotted = true;
  return true;
}

bool ReadNoteToken(Cursor* cursor, const Defaults& defaults, NoteToken* note,
                   Problem* problem) {
  std::size_t start = cursor->Offset();
  int duration = cursor->Number();
  // An explicit 0 is not taken for a missing number: "0e" keeps 0 and is refused below.
  note->duration = duration < 0 ? defaults.duration : duration;
  if (!IsDuration(note->duration)) {
    return Refuse(*cursor, start, DurationRule, problem);
  }
  note->semitone = SemitoneOf(cursor->Peek());
  if (note->semitone == -2) {
    return Refuse(*cursor, start, "a note is a letter a to g, or p for a rest",
                  problem);
  }
  cursor->Advance();
  // A sharp may carry into the next octave: b#5 becomes semitone 12, key 12 * 6 + 12 = 84, the
  // same as c6. After a rest the '#' is left unread and the check for a comma refuses it.
  if (cursor->Peek() == '#' && note->semitone >= 0) {
    ++note->semitone;
    cursor->Advance();
  }
  bool dotBeforeOctave = ReadDot(cursor, note);
  int octave = cursor->Number();
  note->octave = octave < 0 ? defaults.octave : octave;
  if (octave > 8)
    return Refuse(*cursor, start, "the octave is 0 to 8", problem);
  if (!dotBeforeOctave) ReadDot(cursor, note);
  cursor->SkipBlanks();
  if (!cursor->AtEnd() && cursor->Peek() != ',') {
    return Refuse(*cursor, start,
                  "a note is [duration] letter [#] [.] [octave] [.], "
                  "followed by a comma",
                  problem);
  }
  return true;
}

double SecondsOf(const NoteToken& note, const Defaults& defaults) {
  // A whole note is four beats: 2 s at 120 beats a minute, so a dotted quarter lasts 2 / 4 * 1.5 =
  // 0.75 s.
  double whole = 4.0 * 60.0 / defaults.beatsPerMinute;
  return whole / note.duration * (note.dotted ? 1.5 : 1.0);
}

bool ReadNotes(Cursor* cursor, const Defaults& defaults, Melody* melody,
               Problem* problem) {
  double time = 0.0;
  cursor->SkipBlanks();
  while (!cursor->AtEnd()) {
    std::size_t start = cursor->Offset();
    NoteToken token;
    if (!ReadNoteToken(cursor, defaults, &token, problem)) return false;
    double end = time + SecondsOf(token, defaults);
    if (token.semitone >= 0) {
      SourceNote note;
      note.start = time;
      note.end = end;
      // Octave -1 starts at key 0, so e6 is 12 * 7 + 4 = 88.
      note.key = 12 * (token.octave + 1) + token.semitone;
      note.place = cursor->Place(start);
      melody->notes.push_back(note);
    }
    // Rests move the clock too, which is what leaves their gap.
    time = end;
    // A comma at the very end is accepted, since the loop then stops. Two commas in a row are not:
    // the second is read as a note without a letter.
    if (cursor->Peek() == ',') cursor->Advance();
    cursor->SkipBlanks();
  }
  return true;
}

}  // namespace

bool ReadRtttl(const std::string& text, Melody* melody, Problem* problem) {
  Cursor cursor(text);
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    problem->where = cursor.Place(0);
    problem->why =
        "not an RTTTL ringtone: no colon after the name (name:d=4,o=5,b=120:"
        "notes)";
    return false;
  }
  // Only blanks before the name are dropped. The search finds the colon at the latest, so
  // `nameStart` is valid even for an empty name.
  std::size_t nameStart = text.find_first_not_of(" \t\r\n");
  melody->name = text.substr(nameStart, colon - nameStart);
  while (cursor.Offset() <= colon) cursor.Advance();
  Defaults defaults;
  // The notes are read only once the whole defaults section has passed, as any of its values may
  // affect the first note.
  return ReadDefaults(&cursor, &defaults, problem) &&
         ReadNotes(&cursor, defaults, melody, problem);
}

}  // namespace melody
