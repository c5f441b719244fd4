/*
 * Walks a MIDI file from its header to the last announced track, checking that bytes are there
 * before reading them. WalkMidi calls ReadHeader, then ReadTrack for each track; ReadTrack repeats
 * ReadEvent, which hands the rest of an event to ReadSized or ReadChannelMessage. They share one
 * Walk, with the position, the current track's end and its tick. The first failure fills the
 * problem, and its false is passed up to the caller. With notes given, the same steps also deliver
 * the events.
 */
#include "midi_structure.h"

#include <cstdint>
#include <string>

namespace melody {

namespace {

// Walks the file's bytes; every read past the end is a failure at the end.
class Bytes {
 public:
  explicit Bytes(const std::string& bytes) : bytes_(bytes) {}

  std::size_t At() const { return at_; }
  std::size_t Size() const { return bytes_.size(); }
  // Subtracts rather than adds, so a huge `count` cannot overflow; `at_` must not be past the end.
  // The reads below check nothing themselves: callers ask this or compare with `chunkEnd` first.
  bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
  int Byte() { return static_cast<unsigned char>(bytes_[at_++]); }
  int Peek() const { return static_cast<unsigned char>(bytes_[at_]); }
  // High byte first: 0x01, 0xE0 gives 1 * 256 + 224 = 480. At most four bytes fit.
  uint32_t Number(int count) {
    uint32_t value = 0;
    while (count-- > 0) value = value << 8 | Byte();
    return value;
  }
  std::string Text(std::size_t count) {
    at_ += count;
    return bytes_.substr(at_ - count, count);
  }
  void Skip(std::size_t count) { at_ += count; }

 private:
  const std::string& bytes_;
  std::size_t at_ = 0;
};

// WalkMidi fills the first three members by position, so their order matters.
struct Walk {
  Bytes bytes;
  Problem* problem;
  // Where the events go; none when the file is only checked.
  MidiNotes* notes = nullptr;
  int track = 0;
  std::size_t chunkEnd = 0;
  long tick = 0;

  bool Fail(std::size_t at, const std::string& why) {
    problem->where = "byte " + std::to_string(at);
    if (track > 0) problem->where += " (track " + std::to_string(track) + ")";
    problem->why = why;
    return false;
  }
  // Where the file ends, inside what.
  bool Ended(const std::string& inside) {
    return Fail(bytes.Size(), "the file ends inside " + inside +
                                  ": it is cut short or damaged");
  }
};

bool ReadHeader(Walk* walk, uint32_t* tracks) {
  Bytes& bytes = walk->bytes;
  if (!bytes.Has(14)) return walk->Ended("the header");
  bytes.Skip(4);
  uint32_t length = bytes.Number(4);
  // Must come before the subtraction of 6 further down, which would wrap round in unsigned
  // arithmetic.
  if (length < 6) {
    return walk->Fail(4, "the header chunk is " + std::to_string(length) +
                             " bytes long, less than the 6 it holds");
  }
  int format = static_cast<int>(bytes.Number(2));
  *tracks = bytes.Number(2);
  int division = static_cast<int>(bytes.Number(2));
  if (*tracks == 0) return walk->Fail(10, "the header announces no tracks");
  std::string why;
  if (walk->notes != nullptr && !walk->notes->Header(format, division, &why)) {
    return walk->Fail(bytes.At(), why);
  }
  if (!bytes.Has(length - 6)) return walk->Ended("the header");
  // A longer header is accepted: of length 8, the last 2 bytes are passed over.
  bytes.Skip(length - 6);
  return true;
}

// A delta time or a length: at most four bytes of seven bits.
bool ReadQuantity(Walk* walk, uint32_t* value, const char* inside) {
  Bytes& bytes = walk->bytes;
  std::size_t start = bytes.At();
  *value = 0;
  // Each byte gives seven bits, and a clear top bit marks the last: 0x81, 0x40 gives 1 << 7 | 0x40
  // = 192. The limit of four keeps the value below 1 << 28.
  for (int count = 0; count < 4; ++count) {
    if (bytes.At() >= walk->chunkEnd) return walk->Ended(inside);
    int byte = bytes.Byte();
    *value = *value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return walk->Fail(start, std::string("a variable-length number in ") +
                               inside + " runs over four bytes");
}

// The fewest bytes of the meta events whose data portSMF reads.
uint32_t ShortestMeta(int type) {
  switch (type) {
    case 0x00:
      return 2;  // sequence number
    case 0x20:
      return 1;  // channel prefix
    case 0x21:
      return 1;  // port prefix
    case 0x51:
      return 3;  // tempo
    case 0x54:
      return 5;  // SMPTE offset
    case 0x58:
      return 4;  // time signature
    case 0x59:
      return 2;  // key signature
    default:
      return 0;
  }
}

// The meta events the notes need: the tempo, the names, the track's end.
void Deliver(Walk* walk, int type, const std::string& data) {
  const int Tempo = 0x51;
  const int EndOfTrack = 0x2F;
  if (type == Tempo) {
    long microseconds = 0;
    for (int i = 0; i < 3; ++i) {
      // ReadSized has made sure of the three bytes. 0x0F, 0x42, 0x40 gives 1000000 microseconds,
      // 60 quarter notes a minute.
      microseconds = microseconds << 8 | static_cast<unsigned char>(data[i]);
    }
    walk->notes->Tempo(walk->tick, microseconds);
  } else if (type >= 0x01 && type <= 0x0F && !data.empty()) {
    walk->notes->Text(type, data);
  } else if (type == EndOfTrack) {
    walk->notes->EndTrack(walk->tick);
  }
}

// A meta event or a system-exclusive message: a length, then its data.
bool ReadSized(Walk* walk, int status) {
  Bytes& bytes = walk->bytes;
  // The status byte is already consumed, so the event starts one byte back; running status never
  // leads here.
  std::size_t start = bytes.At() - 1;
  // Stays -1 for system-exclusive data, which then has no shortest length and matches nothing in
  // Deliver.
  int type = -1;
  if (status == 0xFF) {
    if (bytes.At() >= walk->chunkEnd) return walk->Ended("a meta event");
    type = bytes.Byte();
  }
  uint32_t length = 0;
  if (!ReadQuantity(walk, &length, "an event's length")) return false;
  if (length > walk->chunkEnd - bytes.At()) return walk->Ended("an event");
  if (type >= 0 && length < ShortestMeta(type)) {
    return walk->Fail(start, "a meta event of type " + std::to_string(type) +
                                 " holds " + std::to_string(length) +
                                 " bytes, fewer than its " +
                                 std::to_string(ShortestMeta(type)));
  }
  if (walk->notes != nullptr) {
    Deliver(walk, type, bytes.Text(length));
  } else {
    bytes.Skip(length);
  }
  return true;
}

bool ReadChannelMessage(Walk* walk, int status) {
  Bytes& bytes = walk->bytes;
  int kind = status & 0xF0;
  // Program change and channel pressure carry one data byte, the rest two. A wrong count would put
  // the walk out of step with the events that follow.
  int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  int data[2] = {0, 0};
  for (int i = 0; i < dataBytes; ++i) {
    if (bytes.At() >= walk->chunkEnd) return walk->Ended("an event");
    if (bytes.Peek() & 0x80) {
      return walk->Fail(bytes.At(),
                        "a status byte where a note's or a "
                        "controller's data should be");
    }
    data[i] = bytes.Byte();
  }
  const int NoteOff = 0x80;
  const int NoteOn = 0x90;
  if (walk->notes == nullptr) return true;
  if (kind == NoteOn) {
    walk->notes->NoteOn(walk->tick, status & 0x0F, data[0], data[1]);
  } else if (kind == NoteOff) {
    walk->notes->NoteOff(walk->tick, status & 0x0F, data[0]);
  }
  return true;
}

// `runningStatus` is 0 while none is in force, a value no status byte has. Channel messages set
// it; meta and system-exclusive events clear it, so a channel message after those needs its own
// status byte.
bool ReadEvent(Walk* walk, int* runningStatus) {
  Bytes& bytes = walk->bytes;
  uint32_t delta = 0;
  if (!ReadQuantity(walk, &delta, "a delta time")) return false;
  walk->tick += static_cast<long>(delta);
  if (bytes.At() >= walk->chunkEnd) return walk->Ended("an event");
  int status = bytes.Peek();
  if (status & 0x80) {
    bytes.Skip(1);
  } else if (*runningStatus == 0) {
    return walk->Fail(bytes.At(), "data without a status byte before it");
  } else {
    status = *runningStatus;
  }
  if (status == 0xFF || status == 0xF0 || status == 0xF7) {
    *runningStatus = 0;
    return ReadSized(walk, status);
  }
  if (status > 0xF0) {
    return walk->Fail(bytes.At() - 1, "the status byte " +
                                          std::to_string(status) +
                                          " has no place in a MIDI file");
  }
  *runningStatus = status;
  return ReadChannelMessage(walk, status);
}

bool ReadTrack(Walk* walk) {
  Bytes& bytes = walk->bytes;
  // Counted before the checks, so a bad track header is reported with its track.
  ++walk->track;
  if (!bytes.Has(8)) return walk->Ended("a track's header");
  std::size_t start = bytes.At();
  std::string type = bytes.Text(4);
  if (type != "MTrk") {
    return walk->Fail(start, "a chunk where a track (\"MTrk\") should be");
  }
  uint32_t length = bytes.Number(4);
  if (!bytes.Has(length)) {
    return walk->Ended("the track that starts at byte " +
                       std::to_string(start) + ", " + std::to_string(length) +
                       " bytes long by its header");
  }
  // A track at byte 14 with length 20 ends at 14 + 8 + 20 = 42, where the next must begin. No
  // event may cross this end, so the loop stops exactly on it.
  walk->chunkEnd = bytes.At() + length;
  walk->tick = 0;
  if (walk->notes != nullptr) walk->notes->StartTrack();
  int runningStatus = 0;
  while (bytes.At() < walk->chunkEnd) {
    if (!ReadEvent(walk, &runningStatus)) return false;
  }
  // Closes what still sounds when the track has no end-of-track event.
  if (walk->notes != nullptr) walk->notes->EndTrack(walk->tick);
  return true;
}

}  // namespace

// After a failure `notes` may hold part of the file. Bytes after the last announced track are not
// looked at.
bool WalkMidi(const std::string& bytes, MidiNotes* notes, Problem* problem) {
  Walk walk{Bytes(bytes), problem, notes};
  uint32_t tracks = 0;
  if (!ReadHeader(&walk, &tracks)) return false;
  for (uint32_t i = 0; i < tracks; ++i) {
    if (!ReadTrack(&walk)) return false;
  }
  return true;
}

bool CheckMidiStructure(const std::string& bytes, Problem* problem) {
  return WalkMidi(bytes, nullptr, problem);
}

}  // namespace melody
