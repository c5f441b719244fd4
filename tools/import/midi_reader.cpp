/*
 * Makes two passes over the same bytes: the structure check, then portSMF's parser, which pulls
 * bytes through Mf_getc and pushes events into the collector's callbacks. The collector passes
 * notes, tempos and texts to MidiNotes with the parser's current tick and keeps the first problem.
 * Finish runs after a reading without failure, so `melody` is untouched when ReadMidi returns
 * false.
 */
#include "midi_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "mfmidi.h"
#include "midi_notes.h"
#include "midi_structure.h"

namespace melody {

namespace {

// portSMF calls these for each part of the file; they go to the notes
// until the first problem, after which the reader ignores everything.
class NoteCollector : public Midifile_reader {
 public:
  explicit NoteCollector(const std::string& bytes) : bytes_(bytes) {}
  // Called here because during the base class's destructor virtual calls no longer reach the
  // overrides below, Mf_free among them.
  ~NoteCollector() { finalize(); }

  MidiNotes notes;
  Problem problem;
  bool failed = false;

 protected:
  void* Mf_malloc(size_t size) override { return std::malloc(size); }
  void Mf_free(void* obj, size_t) override { std::free(obj); }
  int Mf_getc() override {
    if (read_ >= bytes_.size()) return EOF;
    // The cast keeps a byte 0xFF at 255; as a negative char it could be taken for EOF.
    return static_cast<unsigned char>(bytes_[read_++]);
  }
  void Mf_error(char* message) override { Fail(Explained(message)); }
  void Mf_header(int format, int, int division) override {
    std::string why;
    // An unread format or time division is first refused here, since the structure check runs
    // without notes and does not judge them.
    if (!notes.Header(format, division, &why)) Fail(why);
  }
  void Mf_starttrack() override { notes.StartTrack(); }
  void Mf_endtrack() override { notes.EndTrack(Mf_currtime); }
  void Mf_eot() override { notes.EndTrack(Mf_currtime); }
  void Mf_on(int channel, int key, int velocity) override {
    if (!failed) notes.NoteOn(Mf_currtime, channel, key, velocity);
  }
  void Mf_off(int channel, int key, int) override {
    if (!failed) notes.NoteOff(Mf_currtime, channel, key);
  }
  void Mf_tempo(int microseconds) override {
    if (!failed) notes.Tempo(Mf_currtime, microseconds);
  }
  void Mf_text(int type, int length, unsigned char* text) override {
    if (!failed && length > 0) {
      notes.Text(type, std::string(reinterpret_cast<char*>(text), length));
    }
  }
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

  const std::string& bytes_;
  std::size_t read_ = 0;
};

void NoteCollector::Fail(const std::string& why) {
  // The first problem stands; one that follows from it must not replace it.
  if (failed) return;
  failed = true;
  midifile_error = 1;
  // `read_` counts the bytes handed out so far, so this is the offset of the next byte, not of the
  // event's start.
  problem.where = "byte " + std::to_string(read_);
  if (notes.Track() > 0) {
    problem.where += " (track " + std::to_string(notes.Track()) + ")";
  }
  problem.why = why;
}

std::string NoteCollector::Explained(const char* message) const {
  std::string said = message;
  // Tested before the end of the file, so that a short file of another kind is not called a cut
  // one.
  if (said == "expecting MThd") {
    return "not a Standard MIDI File: it does not start with \"MThd\"";
  }
  if (said == "premature EOF" || read_ >= bytes_.size()) {
    return "the file ends early: it is cut short or damaged (" + said + ")";
  }
  return "not a valid MIDI file: " + said;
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
  collector.notes.Finish(melody);
  return true;
}

}  // namespace melody
