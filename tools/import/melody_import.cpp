/*
 * Tells a MIDI file from a ringtone and sends its notes through a chain of sinks: the chooser
 * filters and transposes them, then TopVoice, ShortNotes and ScriptLines take them in turn, and
 * the lines end as text or nowhere. The stages share one MelodyClock, which the reader must set
 * through Clock before the first note, since the day's limit is counted in its units. A stage that
 * returns false with the problem filled in stops the reading. Only after the whole pass is the
 * number of notes written known.
 */
#include "melody_import.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "midi_reader.h"
#include "rtttl_reader.h"
#include "short_notes.h"
#include "top_voice.h"

namespace melody {

namespace {

// Fewer than four bytes, or none, compare unequal, so a short file needs no test of its own.
bool LooksLikeMidi(const std::string& bytes) {
  return bytes.compare(0, 4, "MThd") == 0;
}

// The first byte no text holds, or npos: a binary file is not taken for a
// ringtone.
std::size_t FirstBinaryByte(const std::string& bytes) {
  auto found = std::find_if(bytes.begin(), bytes.end(), [](char c) {
    // Where char is signed, a byte from 0x80 up would be negative and so count as below 0x20; the
    // cast lets accented letters and UTF-8 through.
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' &&
           byte != 0x1A;
  });
  return found == bytes.end() ? std::string::npos
                              : static_cast<std::size_t>(found - bytes.begin());
}

// "1, 2 and 5".
std::string Listed(const std::set<int>& numbers) {
  std::string text;
  std::size_t i = 0;
  for (int number : numbers) {
    // With three numbers, the second gets a comma and the third " and "; with two there is no
    // comma.
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(number);
    ++i;
  }
  return text;
}

// The notes the settings choose, transposed, handed on to the voice; the
// day's limit checked as they come.
class NoteChooser : public NoteSink {
 public:
  NoteChooser(MelodyClock* clock, const ImportSettings& settings,
              WarningLog* warnings, NoteSink* out)
      : clock_(clock), settings_(settings), warnings_(warnings), out_(out) {}

  void Clock(int64_t unitsPerSecond) override {
    clock_->unitsPerSecond = unitsPerSecond;
    out_->Clock(unitsPerSecond);
  }
  // Tracks and channels are noted before the choice is made, so that NoNotes can say where the
  // file does have notes. A note not chosen returns true: it is passed over and the reading goes
  // on.
  bool Starts(const SourceNote& note, Problem* problem) override {
    tracks_.insert(note.track);
    channels_.insert(note.channel);
    if (!Chosen(note)) return true;
    ++chosen_;
    return WithinADay(note, note.start, problem) &&
           out_->Starts(Transposed(note), problem);
  }
  // The choice rests on track, channel and settings alone, so a note's end is treated as its start
  // was. The limit is tested again because a note that starts within the day may end after it.
  bool Ends(const SourceNote& note, Problem* problem) override {
    if (!Chosen(note)) return true;
    return WithinADay(note, note.end, problem) &&
           out_->Ends(Transposed(note), problem);
  }
  bool Finish(Time end, Problem* problem) override;

 private:
  bool Chosen(const SourceNote& note);
  SourceNote Transposed(SourceNote note) const {
    note.key += settings_.transpose;
    return note;
  }
  bool WithinADay(const SourceNote& note, Time time, Problem* problem) const;
  std::string NoNotes() const;

  MelodyClock* clock_;
  ImportSettings settings_;
  WarningLog* warnings_;
  NoteSink* out_;
  // Counts notes chosen as they start, even if a later stage drops them; Finish refuses the melody
  // when it is still 0.
  unsigned long chosen_ = 0;
  bool drumsLeftOut_ = false;
  std::set<int> tracks_;
  std::set<int> channels_;
};

// A channel asked for is taken as it is, channel 10 too; the drums are left out only when no
// channel is set, even if a track is. Track 3 alone, for example, gives that track's notes except
// those on channel 10.
bool NoteChooser::Chosen(const SourceNote& note) {
  if (settings_.track != 0 && note.track != settings_.track) return false;
  if (settings_.channel != 0) return note.channel == settings_.channel;
  if (note.channel != DrumChannel) return true;
  // The flag keeps this to one warning, placed at the first drum note left out.
  if (!drumsLeftOut_) {
    warnings_->Add("drums", note.start, [] {
      return WarningText{
          {"", "channel 10, the drums, is left out (--channel 10 reads it)"},
          ""};
    });
  }
  drumsLeftOut_ = true;
  return false;
}

// A time exactly at the limit passes. At 1000 units a second the limit is 86,400,000 units, and a
// note ending at 90,000,000 is refused as ending at 25.0 h.
bool NoteChooser::WithinADay(const SourceNote& note, Time time,
                             Problem* problem) const {
  Time limit = LongestMelodySeconds * clock_->unitsPerSecond;
  if (time <= limit) return true;
  problem->where = PlaceOf(note, clock_->unitsPerSecond);
  char hours[32];
  std::snprintf(hours, sizeof hours, "%.1f h",
                static_cast<double>(time) /
                    static_cast<double>(clock_->unitsPerSecond) / 3600.0);
  // The time given is one of the note's own two, so comparing it with the start tells which word
  // to use.
  problem->why = std::string("the melody lasts more than 24 h (this note ") +
                 (time == note.start ? "starts" : "ends") + " at " + hours +
                 "); at most 24 h is imported";
  return false;
}

// Called when no note was chosen. Track 2 and channel 5 make "track 2 on channel 5 has no notes",
// followed by the tracks and channels that have some.
std::string NoteChooser::NoNotes() const {
  if (tracks_.empty()) return "empty melody: the file has no notes";
  std::string chosen;
  if (settings_.track != 0) chosen = "track " + std::to_string(settings_.track);
  if (settings_.channel != 0) {
    chosen += (chosen.empty() ? "channel " : " on channel ") +
              std::to_string(settings_.channel);
  }
  // With neither setting in force Chosen turns away nothing but drums, so the notes seen must all
  // have been on channel 10.
  if (chosen.empty()) {
    return "empty melody: the only notes are the drums of channel 10 "
           "(--channel 10 reads them)";
  }
  return "empty melody: " + chosen +
         " has no notes; the file's notes are on "
         "track" +
         (tracks_.size() > 1 ? "s " : " ") + Listed(tracks_) + ", channel" +
         (channels_.size() > 1 ? "s " : " ") + Listed(channels_);
}

// Both refusals clear the place, since they concern the melody as a whole and not one note.
bool NoteChooser::Finish(Time end, Problem* problem) {
  if (chosen_ == 0) {
    problem->where.clear();
    problem->why = NoNotes();
    return false;
  }
  Time limit = LongestMelodySeconds * clock_->unitsPerSecond;
  // NoEnd marks an end not given, as from the MIDI reader, and is no time to compare. A given end
  // can pass the limit though every note ends before it.
  if (end != NoEnd && end > limit) {
    problem->where.clear();
    problem->why =
        "the melody lasts more than 24 h with its final pause; at most 24 h "
        "is imported";
    return false;
  }
  return out_->Finish(end, problem);
}

// Takes the lines when no text is wanted, so that the stages before it still check and count the
// melody as usual.
class NoLines : public LineSink {
 public:
  void Take(const ScriptLine&) override {}
};

// The MIDI test comes first because a MIDI file holds control bytes, which the text test would
// refuse. What is left must be text with a colon somewhere before the ringtone reader gets it.
bool ReadMelody(const std::string& bytes, const ImportSettings& settings,
                NoteSink* sink, WarningLog* warnings, std::string* name,
                Problem* problem) {
  if (LooksLikeMidi(bytes)) return ReadMidi(bytes, sink, name, problem);
  const char* const NotMidi =
      "neither a Standard MIDI File (it does not start with \"MThd\") nor an "
      "RTTTL ringtone ";
  std::size_t binary = FirstBinaryByte(bytes);
  if (binary != std::string::npos) {
    // The place is an offset counted from 0.
    problem->where = "byte " + std::to_string(binary);
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned char>(bytes[binary]));
    problem->why = std::string(NotMidi) + "(it is not text: a control byte " +
                   byte + " here)";
    return false;
  }
  if (bytes.find(':') == std::string::npos) {
    problem->where = "1:1";
    problem->why = std::string(NotMidi) +
                   "(no colon after a name: name:d=4,o=5,b=120:notes)";
    return false;
  }
  // Refused rather than ignored, and only once the bytes look like a ringtone, so that a file of
  // another kind gets the more basic message.
  if (settings.track != 0 || settings.channel != 0) {
    problem->why =
        "a ringtone has no tracks or channels: --track and --channel choose "
        "within a MIDI file";
    return false;
  }
  return ReadRtttl(bytes, sink, warnings, name, problem);
}

// Appends to a string it does not own, which must outlive it.
class StringText : public TextSink {
 public:
  explicit StringText(std::string* text) : text_(text) {}
  void Write(std::string_view text) override { text_->append(text); }

 private:
  std::string* text_;
};

}  // namespace

// The stages are built from the last to the first, as each is given the address of the one it
// feeds; they live on the stack and go when the pass ends. Notes reach the script while the file
// is still being read, so a failure can come after text was written.
bool StreamMelody(const std::string& bytes, const ImportSettings& settings,
                  TextSink* out, WarningLog* warnings, Imported* imported,
                  Problem* problem) {
  MelodyClock clock;
  NoLines noLines;
  ScriptText text(out);
  ScriptSettings scriptSettings;
  scriptSettings.legato = settings.legato;
  // The cast gives both choices one pointer type. With no output the text stage is built but never
  // handed a line.
  ScriptLines lines(&clock, scriptSettings, warnings,
                    out != nullptr ? static_cast<LineSink*>(&text) : &noLines);
  ShortNotes shortNotes(&clock, warnings, &lines);
  TopVoice voice(&shortNotes);
  NoteChooser chooser(&clock, settings, warnings, &voice);
  if (!ReadMelody(bytes, settings, &chooser, warnings, &imported->name,
                  problem)) {
    return false;
  }
  imported->notes = lines.Notes();
  // Notes may have been chosen and still leave no line, when the later stages drop them all.
  if (imported->notes == 0) {
    problem->where.clear();
    problem->why = "empty melody: no note lasts long enough to be heard";
    return false;
  }
  return true;
}

bool ImportMelody(const std::string& bytes, const ImportSettings& settings,
                  ImportResult* result, Problem* problem) {
  WarningLog warnings;
  StringText text(&result->script);
  Imported imported;
  if (!StreamMelody(bytes, settings, &text, &warnings, &imported, problem)) {
    // Lines written before the failure are taken back, so the caller never sees half a script.
    result->script.clear();
    return false;
  }
  result->name = imported.name;
  result->notes = imported.notes;
  result->warnings = warnings.Summary();
  return true;
}

}  // namespace melody
