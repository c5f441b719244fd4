// Fuzzes the import of a melody, MIDI files and ringtones, with and without
// the options that choose and shift notes.
//
// Invariants checked, beyond "no crash":
// - a refused file says why;
// - an imported script is nothing but "TONE f n" and "WAIT n" lines in
//   CR LF, every frequency one the speaker sounds (19 to 65,535), every
//   length 1 to 6553 units, and at least one note;
// - the same bytes give the same script twice;
// - the import's decoding of a MIDI file's events is portSMF's, for every
//   file the import does not refuse as damaged;
// - the script written as it is made (StreamMelody) is the one made in
//   memory, and a pass that only checks agrees with both.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "melody_import.h"
#include "portsmf_events.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Reads a number of 1 to 5 digits at `at`.
long Number(const std::string& text, std::size_t* at) {
  std::size_t start = *at;
  long value = 0;
  while (*at < text.size() && *at - start < 5 && text[*at] >= '0' &&
         text[*at] <= '9') {
    value = value * 10 + (text[(*at)++] - '0');
  }
  Require(*at > start && text[start] != '0');
  return value;
}

void RequireScript(const std::string& script) {
  std::size_t at = 0;
  while (at < script.size()) {
    bool tone = script.compare(at, 5, "TONE ") == 0;
    Require(tone || script.compare(at, 5, "WAIT ") == 0);
    at += 5;
    if (tone) {
      long frequency = Number(script, &at);
      Require(frequency >= 19 && frequency <= 65535 && script[at++] == ' ');
    }
    long units = Number(script, &at);
    Require(units >= 1 && units <= 6553);
    Require(script.compare(at, 2, "\r\n") == 0);
    at += 2;
  }
}

melody::ImportSettings SettingsFrom(uint8_t byte) {
  melody::ImportSettings settings;
  settings.legato = byte & 1;
  settings.transpose = (byte & 2) ? 48 : (byte & 4) ? -48 : 0;
  settings.channel = (byte & 8) ? 10 : 0;
  return settings;
}

void RequireReadersAgree(const std::string& bytes) {
  std::vector<melody::TrackEvent> walked;
  melody::Problem problem;
  if (!melody::WalkedEvents(bytes, &walked, &problem)) return;
  std::vector<melody::TrackEvent> library;
  Require(melody::PortsmfEvents(bytes, &library, &problem));
  Require(melody::SameEvents(library, walked));
}

class Collected : public melody::TextSink {
 public:
  void Write(std::string_view text) override { written.append(text); }
  std::string written;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  melody::ImportSettings settings = SettingsFrom(data[0]);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (bytes.compare(0, 4, "MThd") == 0) RequireReadersAgree(bytes);
  melody::ImportResult first;
  melody::Problem problem;
  if (!melody::ImportMelody(bytes, settings, &first, &problem)) {
    Require(!problem.why.empty());
    return 0;
  }
  RequireScript(first.script);
  Require(first.notes > 0);
  melody::ImportResult second;
  Require(melody::ImportMelody(bytes, settings, &second, &problem));
  Require(second.script == first.script);
  Collected streamed;
  melody::WarningLog warnings;
  melody::Imported imported;
  Require(melody::StreamMelody(bytes, settings, nullptr, &warnings, &imported,
                               &problem));
  Require(melody::StreamMelody(bytes, settings, &streamed, &warnings, &imported,
                               &problem));
  Require(streamed.written == first.script && imported.notes == first.notes);
  return 0;
}
