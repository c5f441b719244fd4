/*
 * Builds small MIDI files from bytes in memory and reads them with ReadMidi into a collecting
 * sink. One table of cases serves two tests: the notes are compared with the times, keys, tracks
 * and channels expected, and the decoded events with those of portSMF. Two further tests cover the
 * tune's name and the limit on notes sounding at once.
 */
#include "midi_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi_notes.h"
#include "portsmf_events.h"
#include "test_note.h"

namespace melody {
namespace {

// The length is written with its highest byte first, as MIDI has it: a body of 300 bytes gives 00
// 00 01 2C.
std::string Chunk(const char* type, const std::string& body) {
  std::string chunk = type;
  for (int shift = 24; shift >= 0; shift -= 8) {
    chunk += static_cast<char>((body.size() >> shift) & 0xFF);
  }
  return chunk + body;
}

// The format and the number of tracks each get one byte under a zero one, so both must stay below
// 256.
std::string Header(int format, int tracks, uint16_t division) {
  std::string header;
  header += '\0';
  header += static_cast<char>(format);
  header += '\0';
  header += static_cast<char>(tracks);
  header += static_cast<char>(division >> 8);
  header += static_cast<char>(division & 0xFF);
  return Chunk("MThd", header);
}

// The end of track is added here, at the tick of the last event. Its length is given because the
// bytes start with a zero, at which a plain C string would end.
std::string Track(const std::string& events) {
  return Chunk("MTrk", events + std::string("\x00\xFF\x2F\x00", 4));
}

// A file of `tracks` (event bytes, without the end of track), `division`
// as the header gives it.
std::string Smf(const std::vector<std::string>& tracks, int format = 1,
                uint16_t division = 96) {
  std::string file = Header(format, static_cast<int>(tracks.size()), division);
  for (const std::string& events : tracks) file += Track(events);
  return file;
}

// Takes values from 0 to 255, so the cases can mix numbers and letters without casts.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// Times are in seconds; track and channel count from 1.
struct Heard {
  double start, end;
  int key, track, channel;
};

struct Case {
  const char* label;
  std::string file;
  std::vector<Heard> notes;  // in the order they end
};

const std::string Unknown = Chunk("XFIH", "any bytes at all");

const Case Cases[] = {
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
    {"two tracks read side by side, in the order of their times",
     Smf({Bytes({0, 0x90, 60, 1, 96, 0x80, 60, 0, 0, 0x90, 62, 1, 96, 0x80, 62,
                 0}),
          Bytes({48, 0x90, 72, 1, 96, 0x80, 72, 0})}),
     {{0, 0.5, 60, 1, 1}, {0.25, 0.75, 72, 2, 1}, {0.5, 1.0, 62, 1, 1}}},
    {"a note of no ticks is no note",
     Smf({Bytes(
         {0, 0x90, 60, 1, 0, 0x80, 60, 0, 0, 0x90, 64, 1, 96, 0x80, 64, 0})}),
     {{0, 0.5, 64, 1, 1}}},
    {"a chunk of an unknown kind, before and between the tracks, is passed "
     "over",
     Header(1, 2, 96) + Unknown +
         Track(Bytes({0, 0x90, 60, 1, 96, 0x80, 60, 0})) + Unknown +
         Track(Bytes({0, 0x90, 64, 1, 48, 0x80, 64, 0})),
     {{0, 0.25, 64, 2, 1}, {0, 0.5, 60, 1, 1}}},
};

TEST(MidiReader, NotesAreHandedOnInTimeOrder) {
  for (const Case& c : Cases) {
    CollectedNotes read;
    std::string name;
    Problem problem;
    // A failed reading stops the test with the case's label and the problem, since nothing after
    // it would mean much.
    ASSERT_TRUE(ReadMidi(c.file, &read, &name, &problem))
        << c.label << ": " << problem.where << ": " << problem.why;
    EXPECT_TRUE(read.inOrder) << c.label;
    EXPECT_EQ(read.end, NoteSink::NoEnd) << c.label;
    // The sizes must match before the loop, which indexes both lists.
    ASSERT_EQ(read.notes.size(), c.notes.size()) << c.label;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const SourceNote& note = read.notes[i];
      EXPECT_DOUBLE_EQ(read.Seconds(note.start), c.notes[i].start)
          << c.label << " " << i;
      EXPECT_DOUBLE_EQ(read.Seconds(note.end), c.notes[i].end)
          << c.label << " " << i;
      EXPECT_EQ(note.key, c.notes[i].key) << c.label;
      EXPECT_EQ(note.track, c.notes[i].track) << c.label;
      EXPECT_EQ(note.channel, c.notes[i].channel) << c.label;
    }
  }
}

// The import's decoding of the events is portSMF's.
TEST(MidiReader, TheEventsAreThoseOfPortsmf) {
  for (const Case& c : Cases) {
    std::vector<TrackEvent> library;
    std::vector<TrackEvent> walked;
    Problem problem;
    ASSERT_TRUE(PortsmfEvents(c.file, &library, &problem))
        << c.label << ": " << problem.why;
    ASSERT_TRUE(WalkedEvents(c.file, &walked, &problem)) << c.label;
    // Two empty lists would also be the same, so the walk must have found something.
    EXPECT_FALSE(walked.empty()) << c.label;
    EXPECT_TRUE(SameEvents(library, walked)) << c.label;
  }
}

TEST(MidiReader, TheTrackNameNamesTheTune) {
  // The file has no notes and is still read: an empty melody is refused by the import's chooser,
  // not by this reader.
  std::string file = Smf({Bytes({0, 0xFF, 0x03, 4, 'T', 'u', 'n', 'e'})});
  CollectedNotes read;
  std::string name;
  Problem problem;
  ASSERT_TRUE(ReadMidi(file, &read, &name, &problem));
  EXPECT_EQ(name, "Tune");
}

TEST(MidiReader, MoreNotesSoundingAtOnceThanAreKeptAreRefused) {
  // Every key of every channel of five tracks struck at tick 1 and held.
  std::vector<std::string> tracks;
  // Five tracks of 16 channels and 128 keys make 10,240 notes. Four give 8,192, so the limit of
  // 10,000 is passed within the fifth, which the problem must name.
  for (int track = 0; track < 5; ++track) {
    std::string events;
    for (int channel = 0; channel < 16; ++channel) {
      for (int key = 0; key < 128; ++key) {
        // The velocity is 1 because 0 would end the note instead of striking it.
        events += Bytes({0, 0x90 | channel, key, 1});
      }
    }
    // The first delta of 0 is replaced by 1, which puts all the notes at tick 1. The controller
    // event 96 ticks later keeps the track, and so its notes, going past that tick.
    tracks.push_back(Bytes({1}) + events.substr(1) + Bytes({96, 0xB0, 7, 1}));
  }
  CollectedNotes read;
  std::string name;
  Problem problem;
  EXPECT_FALSE(ReadMidi(Smf(tracks), &read, &name, &problem));
  // Tick 1 of 96 to a quarter of 0.5 s is 0.0052 s, shown to three places.
  EXPECT_EQ(problem.where, "track 5, 0.005 s");
  // Found at 0 means that the reason begins with these words.
  EXPECT_EQ(problem.why.find("more than 10,000 notes sound at once"), 0u)
      << problem.why;
}

}  // namespace
}  // namespace melody
