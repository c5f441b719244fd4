/*
 * Parses an RTTTL ringtone in one pass and streams its notes to a sink. ReadRtttl() finds the
 * first colon and takes the name, then a single Cursor moves through the rest: ReadDefaults()
 * fills the Defaults, the tempo sets the sink's clock, and ReadNotes() turns tokens into notes,
 * falling back on those defaults. Each step leaves the cursor just after what it took, so the
 * calls must follow the order of the text. A refusal anywhere passes straight up as false and ends
 * the reading.
 */
#include "rtttl_reader.h"

#include <algorithm>
#include <cctype>

namespace melody {

namespace {

struct Defaults {
  int duration = 4;
  int octave = 6;
  int beatsPerMinute = 63;
};

// A whole note lasts 4 beats: in sixty-fourths of a beat, with room for
// the dotted thirty-second (720), every note is a whole number of units.
constexpr Time UnitsPerWhole = 4 * 64 * 60;
// Beats a minute times 64 gives units a second, because a beat is 15,360 / 4 = 3,840 units and a
// minute has 60 seconds. At 120 beats that is 7,680 units a second, so a beat lasts half a second.
constexpr int UnitsPerBeatMinute = 64;

// Where a token starts, for messages.
struct Mark {
  std::size_t offset = 0;
  int line = 1;
  int column = 1;
};

// Walks the text, counting lines as it goes for messages.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {}

  bool AtEnd() const { return at_ >= text_.size(); }
  // The '\0' at the end matches no digit, letter or sign the reader looks for, so callers can peek
  // without checking first. A NUL byte in the text looks the same; AtEnd() tells the two apart.
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  Mark Here() const {
    return {at_, line_, static_cast<int>(at_ - lineStart_ + 1)};
  }
  // Reads without a bounds check, so the caller must know that a character is left.
  void Advance() {
    if (text_[at_++] == '\n') {
      ++line_;
      lineStart_ = at_;
    }
  }
  void SkipBlanks() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek()))) {
      Advance();
    }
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
  // The digits from here on, held at a value beyond any rule's bound;
  // -1 when there are none.
  int Number() {
    const int Beyond = 100000;
    int value = -1;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      value = value < 0 ? 0 : value;
      // Further digits are still consumed but no longer counted: 99999999999 grows to 999999 and
      // stays there, which fits an int and is beyond every upper bound the callers test.
      if (value < Beyond) value = value * 10 + (Peek() - '0');
      Advance();
    }
    return value;
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
};

std::string Place(const Mark& mark) {
  return std::to_string(mark.line) + ":" + std::to_string(mark.column);
}

// A token a message may quote: printable ASCII only, so that no byte of
// the file reaches a terminal as a control (its place is named anyway).
bool Quotable(const std::string& token) {
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 &&
           static_cast<unsigned char>(c) < 0x7F;
  });
}

// Takes the place and the quoted token from `start`, not from where the cursor has got to, so the
// message shows the whole token even when the fault lies inside it. The result is always false,
// for callers to return directly.
bool Refuse(const Cursor& cursor, const Mark& start, const std::string& why,
            Problem* problem) {
  problem->where = Place(start);
  std::string token = cursor.TokenAt(start.offset);
  problem->why = Quotable(token) ? "\"" + token + "\": " + why : why;
  return false;
}

bool IsDuration(int value) {
  return value == 1 || value == 2 || value == 4 || value == 8 || value == 16 ||
         value == 32;
}

const char* const DurationRule = "a duration is 1, 2, 4, 8, 16 or 32";
const char* const DefaultRule =
    "a default is d=, o=, b=, l= or s= and its value";

// An RTX ringtone's keys, which a player that repeats every script without
// end, and sounds every note its full length, has no use for.
bool ReadIgnoredDefault(Cursor* cursor, const Mark& start, char name,
                        WarningLog* warnings, Problem* problem) {
  std::string kind;
  std::string text;
  if (name == 'l') {
    if (cursor->Number() < 0) {
      return Refuse(*cursor, start, "the loop count is a number", problem);
    }
    kind = "loop";
    text =
        "the loop count is ignored: the player repeats every script without "
        "end, its final pause included";
  } else {
    char style = static_cast<char>(std::tolower(cursor->Peek()));
    if (style != 'n' && style != 's' && style != 'c') {
      return Refuse(*cursor, start,
                    "the style is n (natural), s (staccato) or c "
                    "(continuous)",
                    problem);
    }
    cursor->Advance();
    if (style == 'c') return true;  // every note its full length
    kind = "style";
    text = "the style is ignored: every note sounds its full length";
  }
  std::string token = "\"" + cursor->TokenAt(start.offset) + "\": ";
  warnings->Add(kind, 0, [&] {
    return WarningText{{Place(start), token + text}, ""};
  });
  return true;
}

// One "d=4" of the defaults section.
bool ReadDefault(Cursor* cursor, Defaults* defaults, WarningLog* warnings,
                 Problem* problem) {
  Mark start = cursor->Here();
  char name = static_cast<char>(std::tolower(cursor->Peek()));
  cursor->Advance();
  cursor->SkipBlanks();
  if (cursor->Peek() != '=')
    return Refuse(*cursor, start, DefaultRule, problem);
  cursor->Advance();
  cursor->SkipBlanks();
  if (name == 'l' || name == 's') {
    return ReadIgnoredDefault(cursor, start, name, warnings, problem);
  }
  int value = cursor->Number();
  // The first three branches accept a value only when it is in range. A known name that reaches
  // the later ones has a bad value, and so does one without a number, which Number() reports as
  // -1.
  if (name == 'd' && IsDuration(value)) {
    defaults->duration = value;
  } else if (name == 'o' && value >= 0 && value <= 8) {
    defaults->octave = value;
  } else if (name == 'b' && value >= 1 && value <= 9999) {
    defaults->beatsPerMinute = value;
  } else if (name == 'd') {
    return Refuse(*cursor, start, DurationRule, problem);
  } else if (name == 'o') {
    return Refuse(*cursor, start, "the octave is 0 to 8", problem);
  } else if (name == 'b') {
    return Refuse(*cursor, start, "the tempo is 1 to 9999 beats a minute",
                  problem);
  } else {
    return Refuse(*cursor, start, DefaultRule, problem);
  }
  return true;
}

// The section between the first and the second colon.
bool ReadDefaults(Cursor* cursor, Defaults* defaults, WarningLog* warnings,
                  Problem* problem) {
  cursor->SkipBlanks();
  // An empty section, as in "x::a", skips the loop and leaves the defaults untouched. A comma
  // right before the closing colon is accepted.
  while (cursor->Peek() != ':') {
    if (cursor->AtEnd()) {
      return Refuse(*cursor, cursor->Here(),
                    "the ringtone ends in its defaults: a colon and the "
                    "notes must follow",
                    problem);
    }
    if (!ReadDefault(cursor, defaults, warnings, problem)) return false;
    cursor->SkipBlanks();
    if (cursor->Peek() == ',') {
      cursor->Advance();
      cursor->SkipBlanks();
    } else if (cursor->Peek() != ':') {
      return Refuse(*cursor, cursor->Here(),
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

bool ReadDot(Cursor* cursor, NoteToken* note) {
  if (cursor->Peek() != '.') return false;
  cursor->Advance();
  note->dotted = true;
  return true;
}

bool ReadNoteToken(Cursor* cursor, const Mark& start, const Defaults& defaults,
                   NoteToken* note, Problem* problem) {
  int duration = cursor->Number();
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
  // A rest takes no sharp, so "p#" is refused below for what follows the letter. A sharp on b
  // gives 12, which the key sum in ReadNotes() carries into the next octave: "b#4" is 60 + 12 =
  // 72, the same key as "c5".
  if (cursor->Peek() == '#' && note->semitone >= 0) {
    ++note->semitone;
    cursor->Advance();
  }
  bool dotBeforeOctave = ReadDot(cursor, note);
  int octave = cursor->Number();
  note->octave = octave < 0 ? defaults.octave : octave;
  // Tests the number as written: -1, for none, passes, and the default used instead was held to
  // the same range by ReadDefault().
  if (octave > 8)
    return Refuse(*cursor, start, "the octave is 0 to 8", problem);
  // One dot at most: in "e.5." the second dot stays unread, and the test for a comma refuses it.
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

Time LengthOf(const NoteToken& note) {
  // The duration has passed IsDuration(), so it is never 0 here. A dotted eighth is 15,360 / 8 =
  // 1,920 units, then 1,920 * 3 / 2 = 2,880.
  Time length = UnitsPerWhole / note.duration;
  return note.dotted ? length * 3 / 2 : length;
}

bool ReadNotes(Cursor* cursor, const Defaults& defaults, NoteSink* sink,
               Problem* problem) {
  Time time = 0;
  uint64_t struck = 0;
  cursor->SkipBlanks();
  while (!cursor->AtEnd()) {
    Mark start = cursor->Here();
    NoteToken token;
    if (!ReadNoteToken(cursor, start, defaults, &token, problem)) return false;
    Time end = time + LengthOf(token);
    if (token.semitone >= 0) {
      SourceNote note;
      note.start = time;
      // An a in octave 4 gives 12 * 5 + 9 = 69, the MIDI key of A4.
      note.key = 12 * (token.octave + 1) + token.semitone;
      note.line = start.line;
      note.column = start.column;
      note.id = struck++;
      // The sink gets the same note twice, with the end filled in between. Ids count the struck
      // notes from 0; a rest uses none and only moves `time` on.
      if (!sink->Starts(note, problem)) return false;
      note.end = end;
      if (!sink->Ends(note, problem)) return false;
    }
    time = end;
    // A comma after the last note is accepted, since the loop then finds the end of the text.
    if (cursor->Peek() == ',') cursor->Advance();
    cursor->SkipBlanks();
  }
  return sink->Finish(time, problem);
}

}  // namespace

bool ReadRtttl(const std::string& text, NoteSink* sink, WarningLog* warnings,
               std::string* name, Problem* problem) {
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    problem->where = "1:1";
    problem->why =
        "not an RTTTL ringtone: no colon after the name (name:d=4,o=5,b=120:"
        "notes)";
    return false;
  }
  // The colon is itself no blank, so this finds a position at or before it and the length taken
  // next cannot wrap. Blanks between the name and the colon stay in the name.
  std::size_t nameStart = text.find_first_not_of(" \t\r\n");
  *name = text.substr(nameStart, colon - nameStart);
  // Starts at the top of the text and steps over the name instead of jumping, so that line ends in
  // the name count towards the places in messages.
  Cursor cursor(text);
  while (cursor.Here().offset <= colon) cursor.Advance();
  Defaults defaults;
  if (!ReadDefaults(&cursor, &defaults, warnings, problem)) return false;
  // Has to come before the first note, whose times mean nothing to the sink until it knows how
  // many units make a second.
  sink->Clock(static_cast<int64_t>(defaults.beatsPerMinute) *
              UnitsPerBeatMinute);
  return ReadNotes(&cursor, defaults, sink, problem);
}

}  // namespace melody
