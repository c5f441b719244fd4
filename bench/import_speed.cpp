// Import time of a 10,000-note melody: a MIDI file of one voice, the same
// notes as four-note chords (the voice taken from 40,000 notes at once),
// and a ringtone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "melody_import.h"
#include "midi_reader.h"
#include "portsmf_events.h"

namespace {

// Import divides its time by this count too, so any input built with another length would report a
// wrong item rate.
constexpr int Notes = 10000;

// Writes the low `bytes` bytes of the value, highest first, as MIDI files store numbers: 96 in two
// bytes becomes 00 60.
void AppendNumber(std::string* out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

// A variable-length delta time.
void AppendDelta(std::string* out, uint32_t ticks) {
  // Five groups of seven bits hold any 32-bit value.
  char bytes[5];
  int count = 0;
  // The test comes last so that a delta of 0 still yields one byte.
  do {
    bytes[count++] = static_cast<char>(ticks & 0x7F);
    ticks >>= 7;
  } while (ticks != 0);
  // The groups were collected lowest first and go out in reverse, with the top bit set on all but
  // the last: 200 becomes 81 48.
  while (count-- > 0) {
    out->push_back(static_cast<char>(bytes[count] | (count > 0 ? 0x80 : 0)));
  }
}

// A format-0 file of `notes` sixteenths at 96 ticks a quarter note, each
// struck as a chord of `voices` keys, under running status.
std::string MidiFile(int notes, int voices) {
  std::string track;
  // The explicit length is needed because the data begins with a zero byte, which would otherwise
  // end the string.
  track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);  // 120 bpm
  bool statusWritten = false;
  for (int i = 0; i < notes; ++i) {
    for (int v = 0; v < voices; ++v) {
      AppendDelta(&track, 0);
      if (!statusWritten) track += static_cast<char>(0x90);
      statusWritten = true;
      // Keys stay within 48 to 87, and the release loop must repeat this formula to end the same
      // keys. Four voices lie 0, 4, 8 and 12 steps on, modulo 40, so no key doubles within a
      // chord.
      track += static_cast<char>(48 + (i * 7 + v * 4) % 40);
      track += static_cast<char>(100);
    }
    for (int v = 0; v < voices; ++v) {
      // Only the first release carries the 24 ticks (96 / 4); the others follow at the same
      // moment.
      AppendDelta(&track, v == 0 ? 24 : 0);
      track += static_cast<char>(48 + (i * 7 + v * 4) % 40);
      // Velocity 0 on a note-on ends the note, so the one status byte serves the whole track.
      track += static_cast<char>(0);
    }
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file = "MThd";
  AppendNumber(&file, 6, 4);
  AppendNumber(&file, 0, 2);
  AppendNumber(&file, 1, 2);
  AppendNumber(&file, 96, 2);
  file += "MTrk";
  AppendNumber(&file, static_cast<uint32_t>(track.size()), 4);
  return file + track;
}

// Cycles through five tokens, one of them a pause, so a fifth of the items counted for this
// benchmark are silent.
std::string Ringtone(int notes) {
  static const char* const Tokens[] = {"16c6", "16e6", "8g6", "16p", "4a#5."};
  std::string text = "Bench:d=4,o=5,b=140:";
  for (int i = 0; i < notes; ++i) {
    text += Tokens[i % 5];
    text += i + 1 < notes ? "," : "";
  }
  return text;
}

// Callers build the bytes beforehand, so only the import and its per-pass results are timed.
void Import(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    melody::ImportResult result;
    melody::Problem problem;
    if (!melody::ImportMelody(bytes, {}, &result, &problem)) {
      state.SkipWithError(problem.why.c_str());
      break;
    }
    benchmark::DoNotOptimize(result.script.data());
  }
  // Counts melody notes, not struck keys: the chord file holds four times as many.
  state.SetItemsProcessed(state.iterations() * Notes);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_ImportMidi(benchmark::State& state) {
  Import(state, MidiFile(Notes, 1));
}
BENCHMARK(BM_ImportMidi)->Unit(benchmark::kMillisecond);

void BM_ImportMidiChords(benchmark::State& state) {
  Import(state, MidiFile(Notes, 4));
}
BENCHMARK(BM_ImportMidiChords)->Unit(benchmark::kMillisecond);

// The notes alone, through the import's reading of the tracks side by
// side, and the same file's events through portSMF's reader.
class CountedNotes : public melody::NoteSink {
 public:
  void Clock(int64_t) override {}
  bool Starts(const melody::SourceNote&, melody::Problem*) override {
    return true;
  }
  // Counting at the end of a note means that one never released is not counted.
  bool Ends(const melody::SourceNote&, melody::Problem*) override {
    ++notes;
    return true;
  }
  bool Finish(melody::Time, melody::Problem*) override { return true; }
  long notes = 0;
};

void BM_MidiNotesWalked(benchmark::State& state) {
  std::string bytes = MidiFile(Notes, 1);
  for (auto _ : state) {
    CountedNotes read;
    std::string name;
    melody::Problem problem;
    melody::ReadMidi(bytes, &read, &name, &problem);
    benchmark::DoNotOptimize(read.notes);
  }
  state.SetItemsProcessed(state.iterations() * Notes);
}
BENCHMARK(BM_MidiNotesWalked)->Unit(benchmark::kMillisecond);

void BM_MidiEventsPortSmf(benchmark::State& state) {
  std::string bytes = MidiFile(Notes, 1);
  for (auto _ : state) {
    std::vector<melody::TrackEvent> events;
    melody::Problem problem;
    melody::PortsmfEvents(bytes, &events, &problem);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetItemsProcessed(state.iterations() * Notes);
}
BENCHMARK(BM_MidiEventsPortSmf)->Unit(benchmark::kMillisecond);

void BM_ImportRtttl(benchmark::State& state) { Import(state, Ringtone(Notes)); }
BENCHMARK(BM_ImportRtttl)->Unit(benchmark::kMillisecond);

}  // namespace
