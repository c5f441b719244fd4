/*
 * Decodes one MIDI file along two separate paths into lists of the same shape, which SameEvents()
 * can then hold against each other. Both paths begin with ReadMidiChunks() and stop there if it
 * refuses the file. One then feeds portSMF a copy with just the header and the tracks, and its
 * callbacks append to the list; the other steps a TrackEvents reader through each span. Events are
 * appended as they are read, so a failure leaves the earlier ones in the list.
 */
#include "portsmf_events.h"

#include <cstdio>
#include <cstdlib>

#include "mfmidi.h"

namespace melody {

namespace {

// Drops from the walk what the collector's empty callbacks drop from portSMF's reading; otherwise
// the two lists could not match entry by entry.
bool Kept(const MidiEvent& event) { return event.kind != MidiEvent::Other; }

// portSMF calls these for each part of the file; they are kept until the
// first problem, after which the reader ignores everything.
class EventCollector : public Midifile_reader {
 public:
  EventCollector(const std::string& bytes, std::vector<TrackEvent>* events)
      : bytes_(bytes), events_(events) {}
  // Called here rather than in a base destructor, because virtual calls made while this body runs
  // still reach the overrides below.
  ~EventCollector() { finalize(); }

  std::string problem;

 protected:
  void* Mf_malloc(size_t size) override { return std::malloc(size); }
  void Mf_free(void* obj, size_t) override { std::free(obj); }
  int Mf_getc() override {
    if (read_ >= bytes_.size()) return EOF;
    // Without the cast, a byte of 0xFF could come out as -1 where char is signed and be taken for
    // EOF.
    return static_cast<unsigned char>(bytes_[read_++]);
  }
  void Mf_error(char* message) override {
    if (problem.empty()) problem = message;
    midifile_error = 1;
  }
  void Mf_header(int, int, int) override {}
  void Mf_starttrack() override { ++track_; }
  void Mf_endtrack() override {}
  void Mf_eot() override { Add(MidiEvent::EndOfTrack); }
  void Mf_on(int channel, int key, int velocity) override {
    Add(MidiEvent::NoteOn, channel, key, velocity);
  }
  void Mf_off(int channel, int key, int velocity) override {
    Add(MidiEvent::NoteOff, channel, key, velocity);
  }
  void Mf_tempo(int microseconds) override {
    MidiEvent* event = Add(MidiEvent::Tempo);
    if (event != nullptr) event->microseconds = microseconds;
  }
  void Mf_text(int type, int length, unsigned char* text) override {
    if (length <= 0) return;
    MidiEvent* event = Add(MidiEvent::Text);
    if (event == nullptr) return;
    event->textType = type;
    event->text.assign(reinterpret_cast<char*>(text), length);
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
  // Appends one event, stamped with the current track and portSMF's current tick, or returns null
  // once a problem is set. The pointer lets the caller fill in further fields; it points into the
  // vector, so it holds only until the next event is added.
  MidiEvent* Add(MidiEvent::Kind kind, int channel = 0, int key = 0,
                 int velocity = 0) {
    if (!problem.empty()) return nullptr;
    TrackEvent added;
    added.track = track_;
    added.event.kind = kind;
    added.event.tick = Mf_currtime;
    added.event.channel = channel;
    added.event.key = key;
    added.event.velocity = velocity;
    events_->push_back(added);
    return &events_->back().event;
  }

  const std::string& bytes_;
  std::vector<TrackEvent>* events_;
  std::size_t read_ = 0;
  int track_ = 0;
};

// The header and the track chunks, without the chunks of other kinds.
std::string TracksOnly(const std::string& bytes,
                       const std::vector<TrackSpan>& tracks) {
  // The header chunk takes 8 bytes for its tag and length, plus the length itself, a big-endian
  // number in bytes 4 to 7: 00 00 00 06 gives 8 + 6 = 14. These bytes are read unchecked, so
  // ReadMidiChunks() must have accepted the file first.
  std::size_t headerEnd = 8;
  for (int i = 4; i < 8; ++i) {
    headerEnd += static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]))
                 << (8 * (7 - i));
  }
  std::string kept = bytes.substr(0, headerEnd);
  for (const TrackSpan& track : tracks) {
    // A span starts after the chunk's 8-byte header, so stepping back 8 takes the tag and the
    // length along.
    kept.append(bytes, track.start - 8, track.end - track.start + 8);
  }
  return kept;
}

}  // namespace

bool SameEvents(const std::vector<TrackEvent>& a,
                const std::vector<TrackEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const MidiEvent& x = a[i].event;
    const MidiEvent& y = b[i].event;
    // Compares every field of MidiEvent, so a field added there needs a comparison here.
    if (a[i].track != b[i].track || x.kind != y.kind || x.tick != y.tick ||
        x.channel != y.channel || x.key != y.key || x.velocity != y.velocity ||
        x.microseconds != y.microseconds || x.textType != y.textType ||
        x.text != y.text) {
      return false;
    }
  }
  return true;
}

bool PortsmfEvents(const std::string& bytes, std::vector<TrackEvent>* events,
                   Problem* problem) {
  MidiHeader header;
  std::vector<TrackSpan> tracks;
  if (!ReadMidiChunks(bytes, &header, &tracks, problem)) return false;
  // The collector only refers to this copy, which therefore has to outlive it.
  std::string kept = TracksOnly(bytes, tracks);
  EventCollector collector(kept, events);
  collector.midifile();
  problem->why = collector.problem;
  return collector.problem.empty();
}

bool WalkedEvents(const std::string& bytes, std::vector<TrackEvent>* events,
                  Problem* problem) {
  MidiHeader header;
  std::vector<TrackSpan> tracks;
  if (!ReadMidiChunks(bytes, &header, &tracks, problem)) return false;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    TrackEvents reader(bytes, tracks[i], static_cast<int>(i) + 1);
    TrackEvent read;
    read.track = static_cast<int>(i) + 1;
    while (reader.Next(&read.event, problem)) {
      if (Kept(read.event)) events->push_back(read);
    }
    // Next() returns false both at the end of a track and at damage, and only `why` tells them
    // apart. It must therefore be empty when the caller hands `problem` in.
    if (!problem->why.empty()) return false;
  }
  return true;
}

}  // namespace melody
