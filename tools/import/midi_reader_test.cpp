/*
 * Builds small MIDI files in memory and compares the notes read from them with times worked out by
 * hand. Chunk and Smf supply the lengths, the header and the end-of-track events, so a case lists
 * just its own events through Bytes. Each case goes through ReadMidi and through WalkMidi with
 * MidiNotes, and both results are held to the same expected list in order. Unless a case sets
 * otherwise, 96 ticks make a quarter note of half a second.
 */
#include "midi_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_notes.h"
#include "midi_structure.h"

namespace melody {
namespace {

std::string Chunk(const char* type, const std::string& body) {
  std::string chunk = type;
  // The length goes high byte first: a body of 6 bytes gives 0, 0, 0, 6.
  for (int shift = 24; shift >= 0; shift -= 8) {
    chunk += static_cast<char>((body.size() >> shift) & 0xFF);
  }
  return chunk + body;
}

// A file of `tracks` (event bytes, without the end of track), `division`
// as the header gives it.
std::string Smf(const std::vector<std::string>& tracks, int format = 1,
                uint16_t division = 96) {
  std::string header;
  header += '\0';
  header += static_cast<char>(format);
  header += '\0';
  header += static_cast<char>(tracks.size());
  header += static_cast<char>(division >> 8);
  header += static_cast<char>(division & 0xFF);
  std::string file = Chunk("MThd", header);
  for (const std::string& events : tracks) {
    // The explicit length 4 is needed: the literal starts with a zero byte, at which a plain C
    // string would end.
    file += Chunk("MTrk", events + std::string("\x00\xFF\x2F\x00", 4));
  }
  return file;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// Times are in seconds; `channel` counts from 1, so status 0x99 is heard on 10.
struct Heard {
  double start, end;
  int key, track, channel;
};

struct Case {
  const char* label;
  std::string file;
  std::vector<Heard> notes;
};

// Both readers, portSMF's and the structure walk's, give these notes.
TEST(MidiReader, BothReadersGiveTheNotesOfTheFile) {
  // In the second case 0x81, 0x40 is 1 * 128 + 64 = 192 ticks. The quarter note goes from 0.5 to 1
  // second at tick 96, so the note lasts 0.5 + 1.0 = 1.5 seconds. In the SMPTE case 0x87, 0x68 is
  // 1000 ticks at 25 * 40 a second, so 1 second.
  const Case cases[] = {
      {"a note-on with velocity 0 ends the note, under running status",
       Smf({Bytes({0, 0x90, 69, 100, 96, 69, 0, 0, 72, 100, 48, 0x80, 72, 0})}),
       {{0, 0.5, 69, 1, 1}, {0.5, 0.75, 72, 1, 1}}},
      {"a tempo change in the first track times the second",
       Smf({Bytes({96, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}),
            Bytes({0, 0x91, 60, 1, 0x81, 0x40, 0x81, 60, 0})}),
       {{0, 1.5, 60, 2, 2}}},
      {"SMPTE: 25 frames of 40 ticks",
       Smf({Bytes({0, 0x90, 69, 1, 0x87, 0x68, 0x80, 69, 0})}, 0, 0xE728),
       {{0, 1.0, 69, 1, 1}}},
      {"the same key struck again ends the note; a note on at the end of "
       "its track ends there",
       Smf({Bytes({0, 0x90, 69, 1, 48, 0x90, 69, 1, 48, 0xB0, 7, 100})}),
       {{0, 0.25, 69, 1, 1}, {0.25, 0.5, 69, 1, 1}}},
      {"meta and system-exclusive events between the notes",
       Smf({Bytes({0, 0xFF, 0x03, 4,    'T', 'u', 'n', 'e',  0,  0xF0, 2,
                   1, 0xF7, 0,    0x99, 36,  90,  96,  0x89, 36, 0})}),
       {{0, 0.5, 36, 1, 10}}},
  };
  for (const Case& c : cases) {
    Melody library;
    Melody walked;
    Problem problem;
    MidiNotes notes;
    ASSERT_TRUE(ReadMidi(c.file, &library, &problem))
        << c.label << ": " << problem.why;
    ASSERT_TRUE(WalkMidi(c.file, &notes, &problem)) << c.label;
    notes.Finish(&walked);
    for (const Melody* read : {&library, &walked}) {
      // An ASSERT, since the loop below indexes `read->notes` by the expected count.
      ASSERT_EQ(read->notes.size(), c.notes.size()) << c.label;
      for (std::size_t i = 0; i < c.notes.size(); ++i) {
        const SourceNote& note = read->notes[i];
        EXPECT_DOUBLE_EQ(note.start, c.notes[i].start) << c.label << " " << i;
        EXPECT_DOUBLE_EQ(note.end, c.notes[i].end) << c.label << " " << i;
        EXPECT_EQ(note.key, c.notes[i].key) << c.label;
        EXPECT_EQ(note.track, c.notes[i].track) << c.label;
        EXPECT_EQ(note.channel, c.notes[i].channel) << c.label;
      }
    }
  }
}

TEST(MidiReader, TheTrackNameNamesTheTune) {
  std::string file = Smf({Bytes({0, 0xFF, 0x03, 4, 'T', 'u', 'n', 'e'})});
  Melody library;
  Problem problem;
  ASSERT_TRUE(ReadMidi(file, &library, &problem));
  EXPECT_EQ(library.name, "Tune");
}

}  // namespace
}  // namespace melody
