/*
 * Splits a MIDI file into its header and tracks, and decodes a track's events one at a time.
 * ReadMidiChunks finds where each track's bytes lie; a TrackEvents then walks one such span,
 * keeping its position, its tick and the running status between calls. CheckMidiStructure walks
 * every track to its end this way, so that a damaged file is refused before its notes are used.
 * Lengths are compared with the bytes left before anything is read or skipped.
 */
#include "midi_structure.h"

namespace melody {

namespace {

// Reads the highest byte first: 01 2C is 300. The caller must have made sure that the bytes are
// there, and a count over 4 would push the first ones out of the result.
uint32_t NumberAt(const std::string& bytes, std::size_t at, int count) {
  uint32_t value = 0;
  while (count-- > 0)
    value = value << 8 | static_cast<unsigned char>(bytes[at++]);
  return value;
}

// Returns false whatever it is given, so that a caller can fail in one return statement. Track 0
// stands for the header and is not named in the place.
bool FailAt(std::size_t at, int track, const std::string& why,
            Problem* problem) {
  problem->where = "byte " + std::to_string(at);
  if (track > 0) problem->where += " (track " + std::to_string(track) + ")";
  problem->why = why;
  return false;
}

bool EndedInside(const std::string& bytes, int track, const std::string& inside,
                 Problem* problem) {
  return FailAt(
      bytes.size(), track,
      "the file ends inside " + inside + ": it is cut short or damaged",
      problem);
}

bool ReadHeaderChunk(const std::string& bytes, MidiHeader* header,
                     uint32_t* tracks, std::size_t* next, Problem* problem) {
  // Fourteen bytes are the chunk's type and length, 4 each, and three fields of 2. With them
  // present the reads below stay inside the file.
  if (bytes.size() < 14) return EndedInside(bytes, 0, "the header", problem);
  uint32_t length = NumberAt(bytes, 4, 4);
  // A longer header is accepted: its first 6 bytes are used and the rest is skipped, as the next
  // chunk is looked for at 8 plus the length.
  if (length < 6) {
    return FailAt(4, 0,
                  "the header chunk is " + std::to_string(length) +
                      " bytes long, less than the 6 it holds",
                  problem);
  }
  header->format = static_cast<int>(NumberAt(bytes, 8, 2));
  *tracks = NumberAt(bytes, 10, 2);
  header->division = static_cast<int>(NumberAt(bytes, 12, 2));
  if (*tracks == 0)
    return FailAt(10, 0, "the header announces no tracks", problem);
  // At least 14 bytes are there, so the subtraction cannot wrap, and a huge length is not added to
  // anything before it is tested.
  if (bytes.size() - 8 < length)
    return EndedInside(bytes, 0, "the header", problem);
  *next = 8 + length;
  return true;
}

}  // namespace

bool ReadMidiChunks(const std::string& bytes, MidiHeader* header,
                    std::vector<TrackSpan>* tracks, Problem* problem) {
  uint32_t announced = 0;
  std::size_t at = 0;
  if (!ReadHeaderChunk(bytes, header, &announced, &at, problem)) return false;
  // The list must come in empty, since its size is the count of tracks found. Chunks of other
  // kinds do not add to it, and whatever follows the last announced track is not looked at.
  while (tracks->size() < announced) {
    int track = static_cast<int>(tracks->size()) + 1;
    // The position has not passed the end, as each length was tested before being added, so this
    // difference does not wrap.
    if (bytes.size() - at < 8) {
      return EndedInside(bytes, track, "a track's header", problem);
    }
    std::size_t start = at;
    uint32_t length = NumberAt(bytes, at + 4, 4);
    at += 8;
    bool isTrack = bytes.compare(start, 4, "MTrk") == 0;
    if (bytes.size() - at < length) {
      return EndedInside(bytes, track,
                         std::string(isTrack ? "the track" : "the chunk") +
                             " that starts at byte " + std::to_string(start) +
                             ", " + std::to_string(length) +
                             " bytes long by its header",
                         problem);
    }
    // A chunk of a kind not read here (not "MTrk") is passed over.
    if (isTrack) tracks->push_back({at, at + length});
    at += length;
  }
  return true;
}

bool TrackEvents::Fail(std::size_t at, const std::string& why,
                       Problem* problem) const {
  return FailAt(at, track_, why, problem);
}

bool TrackEvents::Ended(const std::string& inside, Problem* problem) const {
  return EndedInside(*bytes_, track_, inside, problem);
}

// A delta time or a length: at most four bytes of seven bits.
bool TrackEvents::ReadQuantity(uint32_t* value, const char* inside,
                               Problem* problem) {
  // A number that is too long is reported at its first byte, not where the reading gave up.
  std::size_t start = at_;
  *value = 0;
  // Each byte adds seven bits, and a clear top bit ends the number: 81 40 is 1 * 128 + 64 = 192.
  // Four bytes reach 268,435,455, which fits the 32 bits.
  for (int count = 0; count < 4; ++count) {
    if (at_ >= end_) return Ended(inside, problem);
    int byte = Byte();
    *value = *value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return Fail(start,
              std::string("a variable-length number in ") + inside +
                  " runs over four bytes",
              problem);
}

namespace {

// The fewest bytes of the meta events whose data a reader takes in.
uint32_t ShortestMeta(int type) {
  // ReadSized tests these before Decode runs, which is why Decode can take a tempo's three bytes
  // without looking at the length. Types not listed may be empty.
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
void Decode(int type, const std::string& bytes, std::size_t at, uint32_t length,
            MidiEvent* event) {
  const int Tempo = 0x51;
  const int EndOfTrack = 0x2F;
  // The tempo is in microseconds to a quarter note: 07 A1 20 is 500,000, or 120 quarters a minute.
  // Other types leave the event as Next reset it, with its tick set.
  if (type == Tempo) {
    event->kind = MidiEvent::Tempo;
    event->microseconds = static_cast<long>(NumberAt(bytes, at, 3));
  } else if (type >= 0x01 && type <= 0x0F && length > 0) {
    event->kind = MidiEvent::Text;
    event->textType = type;
    event->text.assign(bytes, at, length);
  } else if (type == EndOfTrack) {
    event->kind = MidiEvent::EndOfTrack;
  }
}

}  // namespace

// A meta event or a system-exclusive message: a length, then its data.
bool TrackEvents::ReadSized(int status, MidiEvent* event, Problem* problem) {
  // Next has stepped past the status byte, so this is where the event's own bytes begin after the
  // delta time.
  std::size_t start = at_ - 1;
  // Stays -1 for a system-exclusive message, which has no type byte; the tests below then pass
  // over it.
  int type = -1;
  if (status == 0xFF) {
    if (at_ >= end_) return Ended("a meta event", problem);
    type = Byte();
  }
  uint32_t length = 0;
  if (!ReadQuantity(&length, "an event's length", problem)) return false;
  if (length > end_ - at_) return Ended("an event", problem);
  if (type >= 0 && length < ShortestMeta(type)) {
    return Fail(start,
                "a meta event of type " + std::to_string(type) + " holds " +
                    std::to_string(length) + " bytes, fewer than its " +
                    std::to_string(ShortestMeta(type)),
                problem);
  }
  if (type >= 0) Decode(type, *bytes_, at_, length, event);
  // The data is skipped by its length whether or not it was decoded, so an unknown type does not
  // upset what follows.
  at_ += length;
  return true;
}

bool TrackEvents::ReadChannelMessage(int status, MidiEvent* event,
                                     Problem* problem) {
  int kind = status & 0xF0;
  // Program change and channel pressure carry one data byte, the other channel messages two.
  int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  int data[2] = {0, 0};
  for (int i = 0; i < dataBytes; ++i) {
    if (at_ >= end_) return Ended("an event", problem);
    // Data bytes have a clear top bit. A set one means that data is missing, and going on would
    // take the next status for a value.
    if (Peek() & 0x80) {
      return Fail(at_,
                  "a status byte where a note's or a controller's data "
                  "should be",
                  problem);
    }
    data[i] = Byte();
  }
  const int NoteOff = 0x80;
  const int NoteOn = 0x90;
  // Other messages are read to keep the position right, but give the event nothing beyond its
  // tick.
  if (kind == NoteOn || kind == NoteOff) {
    event->kind = kind == NoteOn ? MidiEvent::NoteOn : MidiEvent::NoteOff;
    event->channel = status & 0x0F;
    event->key = data[0];
    event->velocity = data[1];
  }
  return true;
}

// False means either the end of the track or a failure; the reason, cleared at the start, tells
// which, being empty at the end.
bool TrackEvents::Next(MidiEvent* event, Problem* problem) {
  problem->why.clear();
  if (at_ >= end_) return false;
  *event = MidiEvent();
  uint32_t delta = 0;
  if (!ReadQuantity(&delta, "a delta time", problem)) return false;
  // Deltas add up to a tick counted from the track's start: deltas of 96 and 48 put the second
  // event at 144.
  tick_ += static_cast<long>(delta);
  event->tick = tick_;
  if (at_ >= end_) return Ended("an event", problem);
  int status = Peek();
  // A byte with a clear top bit is already data, so it is left unread and the last channel status
  // is used again.
  if (status & 0x80) {
    ++at_;
  } else if (runningStatus_ == 0) {
    return Fail(at_, "data without a status byte before it", problem);
  } else {
    status = runningStatus_;
  }
  if (status == 0xFF || status == 0xF0 || status == 0xF7) {
    // After a meta event or a system-exclusive message the next channel event must bring its own
    // status; bare data there is an error.
    runningStatus_ = 0;
    return ReadSized(status, event, problem);
  }
  // F0, F7 and FF are dealt with above, so this refuses F1 to F6 and F8 to FE.
  if (status > 0xF0) {
    return Fail(at_ - 1,
                "the status byte " + std::to_string(status) +
                    " has no place in a MIDI file",
                problem);
  }
  // Only values from 80 to EF get here, so a repeated status is always a channel message.
  runningStatus_ = status;
  return ReadChannelMessage(status, event, problem);
}

// The name may be null when it is not wanted. The first track name that is not empty is kept, in
// track order, and the walk goes on after it because the rest must be checked too.
bool CheckMidiStructure(const std::string& bytes, Problem* problem,
                        std::string* name) {
  MidiHeader header;
  std::vector<TrackSpan> tracks;
  if (!ReadMidiChunks(bytes, &header, &tracks, problem)) return false;
  const int SequenceOrTrackName = 3;
  MidiEvent event;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    TrackEvents events(bytes, tracks[i], static_cast<int>(i) + 1);
    while (events.Next(&event, problem)) {
      if (name != nullptr && name->empty() && event.kind == MidiEvent::Text &&
          event.textType == SequenceOrTrackName) {
        *name = event.text;
      }
    }
    // The loop ends alike at a track's end and at a failure; only the reason tells them apart.
    if (!problem->why.empty()) return false;
  }
  return true;
}

}  // namespace melody
