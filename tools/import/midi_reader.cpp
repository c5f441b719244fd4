#include "midi_reader.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "mfmidi.h"
#include "midi_structure.h"
#include "midi_timing.h"

namespace melody {

namespace {

// A note as read: in ticks, timed once every tempo change is known.
struct TickNote {
  long start;
  long end;
  int key;
  int track;
  int channel;
};

// portSMF calls these for each part of the file; the reader keeps the
// notes, the tempo changes and the first problem, after which it ignores
// everything.
class NoteCollector : public Midifile_reader {
 public:
  explicit NoteCollector(const std::string& bytes) : bytes_(bytes) {}
  ~NoteCollector() { finalize(); }

  std::vector<TickNote> notes;
  std::string trackName;
  MidiTiming timing{96};
  Problem problem;
  bool failed = false;

 protected:
  void* Mf_malloc(size_t size) override { return std::malloc(size); }
  void Mf_free(void* obj, size_t) override { std::free(obj); }
  int Mf_getc() override {
    if (read_ >= bytes_.size()) return EOF;
    return static_cast<unsigned char>(bytes_[read_++]);
  }
  void Mf_error(char* message) override { Fail(Explained(message)); }
  void Mf_header(int format, int, int division) override;
  void Mf_starttrack() override { ++track_; }
  void Mf_endtrack() override { EndOpenNotes(); }
  void Mf_eot() override { EndOpenNotes(); }
  void Mf_on(int channel, int key, int velocity) override;
  void Mf_off(int channel, int key, int) override { NoteOff(channel, key); }
  void Mf_tempo(int microseconds) override {
    if (!failed) timing.AddTempo(Mf_currtime, microseconds);
  }
  void Mf_text(int type, int length, unsigned char* text) override;
  void Mf_chanprefix(int) override {}
  void Mf_portprefix(int) override {}
  void Mf_pressure(int, int, int) override {}
  void Mf_controller(int, int, int) override {}
  void Mf_pitchbend(int, int, int) override {}
  void Mf_program(int, int) override {}
  void Mf_chanpressure(int, int) override {}
  void Mf_sysex(int, unsigned char*) override {}
  void Mf_arbitrary(int, unsigned char*) override {}
  void Mf_metamisc(int, int, unsigned char*) override {}
  void Mf_seqnum(int) override {}
  void Mf_smpte(int, int, int, int, int) override {}
  void Mf_timesig(int, int, int, int) override {}
  void Mf_keysig(int, int) override {}
  void Mf_sqspecific(int, unsigned char*) override {}

 private:
  void Fail(const std::string& why);
  std::string Explained(const char* message) const;
  void NoteOff(int channel, int key);
  void EndOpenNotes();

  const std::string& bytes_;
  std::size_t read_ = 0;
  int track_ = 0;
  // The notes sounding, by track, channel and key: indices into `notes`.
  std::map<std::tuple<int, int, int>, std::size_t> open_;
};

void NoteCollector::Fail(const std::string& why) {
  if (failed) return;
  failed = true;
  midifile_error = 1;
  problem.where = "byte " + std::to_string(read_);
  if (track_ > 0) problem.where += " (track " + std::to_string(track_) + ")";
  problem.why = why;
}

std::string NoteCollector::Explained(const char* message) const {
  std::string said = message;
  if (said == "expecting MThd") {
    return "not a Standard MIDI File: it does not start with \"MThd\"";
  }
  if (said == "premature EOF" || read_ >= bytes_.size()) {
    return "the file ends early: it is cut short or damaged (" + said + ")";
  }
  return "not a valid MIDI file: " + said;
}

void NoteCollector::Mf_header(int format, int, int division) {
  timing = MidiTiming(static_cast<uint16_t>(division));
  if (format > 1) {
    Fail("format " + std::to_string(format) +
         " (independent sequences) is not read; formats 0 and 1 are");
  } else if (!timing.Valid()) {
    Fail("the header's time division " + std::to_string(division) +
         " times nothing (0 ticks, or an unknown SMPTE frame rate)");
  }
}

void NoteCollector::Mf_on(int channel, int key, int velocity) {
  if (velocity == 0) return NoteOff(channel, key);
  if (failed) return;
  // The same key struck again on its channel ends the note sounding.
  NoteOff(channel, key);
  open_[{track_, channel, key}] = notes.size();
  notes.push_back({Mf_currtime, -1, key, track_, channel + 1});
}

void NoteCollector::NoteOff(int channel, int key) {
  auto sounding = open_.find({track_, channel, key});
  if (sounding == open_.end()) return;
  notes[sounding->second].end = Mf_currtime;
  open_.erase(sounding);
}

void NoteCollector::EndOpenNotes() {
  for (const auto& sounding : open_) notes[sounding.second].end = Mf_currtime;
  open_.clear();
}

void NoteCollector::Mf_text(int type, int length, unsigned char* text) {
  const int SequenceOrTrackName = 3;
  if (type == SequenceOrTrackName && trackName.empty() && length > 0) {
    trackName.assign(reinterpret_cast<char*>(text), length);
  }
}

}  // namespace

bool ReadMidi(const std::string& bytes, Melody* melody, Problem* problem) {
  if (!CheckMidiStructure(bytes, problem)) return false;
  NoteCollector collector(bytes);
  collector.midifile();
  if (collector.failed) {
    *problem = collector.problem;
    return false;
  }
  for (const TickNote& read : collector.notes) {
    SourceNote note;
    note.start = collector.timing.Seconds(read.start);
    note.end = collector.timing.Seconds(read.end);
    note.key = read.key;
    note.track = read.track;
    note.channel = read.channel;
    if (note.end > note.start) melody->notes.push_back(note);
  }
  melody->name = collector.trackName;
  return true;
}

}  // namespace melody
