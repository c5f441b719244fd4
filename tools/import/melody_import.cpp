/*
 * Turns the bytes of a melody file into the text of a tone script. The format is told from the
 * contents, a reader gives the notes, the settings choose and transpose some of them, and one
 * voice is taken from those and made into script lines. Each step can refuse the file by
 * describing the problem and returning false, which ends the import. Warnings gather in the result
 * on the way and do not stop it.
 */
#include "melody_import.h"

#include <algorithm>
#include <set>
#include <utility>

#include "midi_reader.h"
#include "rtttl_reader.h"
#include "script_lines.h"
#include "top_voice.h"

namespace melody {

namespace {

// A day: a longer melody (a damaged file's note of ten thousand hours)
// would give a script of millions of lines.
constexpr double LongestMelodySeconds = 24 * 3600.0;

// Also holds for fewer than four bytes or none: the comparison then covers what is there and finds
// it unequal.
bool LooksLikeMidi(const std::string& bytes) {
  return bytes.compare(0, 4, "MThd") == 0;
}

// Bytes no text holds: a binary file is not taken for a ringtone.
bool LooksBinary(const std::string& bytes) {
  // The cast matters where char is signed: the bytes of an accented letter would be negative, fall
  // below 0x20 and make a text with such a title look binary.
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' &&
           byte != 0x1A;
  });
}

// The checks go from certain to likely, so the message fits what was found: the MIDI header, then
// bytes no text has, then the colon every ringtone needs. Only what passes as a ringtone is told
// that tracks and channels do not apply.
bool ReadMelody(const std::string& bytes, const ImportSettings& settings,
                Melody* melody, Problem* problem) {
  if (LooksLikeMidi(bytes)) return ReadMidi(bytes, melody, problem);
  const char* const NotMidi =
      "neither a Standard MIDI File (it does not start with \"MThd\") nor an "
      "RTTTL ringtone ";
  if (LooksBinary(bytes)) {
    problem->where = "byte 0";
    problem->why = std::string(NotMidi) + "(it is not text)";
    return false;
  }
  if (bytes.find(':') == std::string::npos) {
    problem->where = "1:1";
    problem->why = std::string(NotMidi) +
                   "(no colon after a name: name:d=4,o=5,b=120:notes)";
    return false;
  }
  if (settings.track != 0 || settings.channel != 0) {
    problem->why =
        "a ringtone has no tracks or channels: --track and --channel choose "
        "within a MIDI file";
    return false;
  }
  return ReadRtttl(bytes, melody, problem);
}

// "1, 2 and 5".
std::string Listed(const std::set<int>& numbers) {
  // For 1, 2 and 5, the second number has i = 1 and gets a comma; the third has i + 1 = 3, the
  // size, and gets "and". The set has already sorted the numbers and dropped repeats.
  std::string text;
  std::size_t i = 0;
  for (int number : numbers) {
    if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
    text += std::to_string(number);
    ++i;
  }
  return text;
}

// Explains an empty choice and expects that no note passed the settings. It lists where the file
// does have notes, so that the user can choose again.
std::string NoNotes(const std::vector<SourceNote>& notes,
                    const ImportSettings& settings) {
  std::set<int> tracks;
  std::set<int> channels;
  for (const SourceNote& note : notes) {
    tracks.insert(note.track);
    channels.insert(note.channel);
  }
  if (notes.empty()) return "empty melody: the file has no notes";
  std::string chosen;
  if (settings.track != 0) chosen = "track " + std::to_string(settings.track);
  if (settings.channel != 0) {
    // With both settings this reads "track 2 on channel 5", with the channel alone "channel 5".
    chosen += (chosen.empty() ? "channel " : " on channel ") +
              std::to_string(settings.channel);
  }
  // Notes exist and nothing was chosen, so the drum channel is the only thing that can have left
  // them all out.
  if (chosen.empty()) {
    return "empty melody: the only notes are the drums of channel 10 "
           "(--channel 10 reads them)";
  }
  return "empty melody: " + chosen +
         " has no notes; the file's notes are on "
         "track" +
         (tracks.size() > 1 ? "s " : " ") + Listed(tracks) + ", channel" +
         (channels.size() > 1 ? "s " : " ") + Listed(channels);
}

bool OnChosenTrack(const SourceNote& note, const ImportSettings& settings) {
  return settings.track == 0 || note.track == settings.track;
}

// A channel asked for by number is taken as it is, so 10 does read the drums; they are left out
// only when no channel is given.
bool OnChosenChannel(const SourceNote& note, const ImportSettings& settings) {
  if (settings.channel != 0) return note.channel == settings.channel;
  return note.channel != DrumChannel;
}

// The notes `settings` choose, transposed; false with `problem` set when
// none is left.
bool ChooseNotes(const Melody& melody, const ImportSettings& settings,
                 std::vector<SourceNote>* chosen,
                 std::vector<Warning>* warnings, Problem* problem) {
  bool drumsLeftOut = false;
  // A copy, so that transposing does not change the melody's own notes.
  for (SourceNote note : melody.notes) {
    if (!OnChosenTrack(note, settings)) continue;
    if (!OnChosenChannel(note, settings)) {
      // Reached only by notes on the chosen track, so drums on some other track cause no warning.
      drumsLeftOut = drumsLeftOut || settings.channel == 0;
      continue;
    }
    note.key += settings.transpose;
    chosen->push_back(note);
  }
  if (!chosen->empty()) {
    // In the order struck, whatever their tracks: of equal keys sounding
    // together the voice takes the one struck last.
    std::stable_sort(chosen->begin(), chosen->end(),
                     [](const SourceNote& a, const SourceNote& b) {
                       // Compares the start alone; the stable sort leaves notes struck at the same
                       // moment in the order the reader gave them.
                       return a.start < b.start;
                     });
    if (drumsLeftOut) {
      warnings->push_back(
          {"", "channel 10, the drums, is left out (--channel 10 reads it)"});
    }
    return true;
  }
  problem->why = NoNotes(melody.notes, settings);
  return false;
}

}  // namespace

// On failure the script and the name are left untouched, but warnings may already have been added.
bool ImportMelody(const std::string& bytes, const ImportSettings& settings,
                  ImportResult* result, Problem* problem) {
  Melody melody;
  if (!ReadMelody(bytes, settings, &melody, problem)) return false;
  std::vector<SourceNote> notes;
  if (!ChooseNotes(melody, settings, &notes, &result->warnings, problem)) {
    return false;
  }
  std::vector<Segment> voice = TopVoice(notes);
  // There is a last segment to look at because an empty choice was refused above. The length is
  // checked before any lines are made, so an overlong melody never grows into a huge script.
  if (voice.back().end > LongestMelodySeconds) {
    problem->why = "the melody lasts " +
                   std::to_string(static_cast<long>(voice.back().end / 3600)) +
                   " h; at most 24 h is imported";
    return false;
  }
  ScriptSettings scriptSettings;
  scriptSettings.legato = settings.legato;
  std::vector<ScriptLine> lines =
      ScriptLines(notes, std::move(voice), scriptSettings, &result->warnings);
  // Counts the lines that sound a note: waits and the pitch that stands for a rest are not notes.
  result->notes = static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [](const ScriptLine& line) {
        return !line.wait && line.frequency != RestFrequency;
      }));
  // Can happen although notes were chosen: line ends are rounded to 10 ms, so very short notes may
  // leave no line.
  if (result->notes == 0) {
    problem->why = "empty melody: no note lasts long enough to be heard";
    return false;
  }
  result->script = ScriptText(lines);
  result->name = melody.name;
  return true;
}

}  // namespace melody
