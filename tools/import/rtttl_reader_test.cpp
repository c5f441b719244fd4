/*
 * Runs whole ringtones through ReadRtttl() and checks what comes out: the notes and the end time
 * the sink received, the name, the warnings, and the place and message of a refusal. Each ringtone
 * gets a Read of its own, so nothing carries over from one to the next. Times are compared in
 * seconds, which keeps the tests independent of the reader's units.
 */
#include "rtttl_reader.h"

#include <gtest/gtest.h>

#include "test_note.h"

namespace melody {
namespace {

struct Read {
  CollectedNotes notes;
  WarningLog warnings;
  std::string name;
  Problem problem;
  bool ok = false;
};

// The temporary string made from `text` lives until ReadRtttl() returns, which is as long as the
// reader's cursor refers to it.
void ReadInto(const char* text, Read* read) {
  read->ok = ReadRtttl(text, &read->notes, &read->warnings, &read->name,
                       &read->problem);
}

TEST(Rtttl, NotesTakeTheDefaultsAndTheirOwnDurationOctaveAndDot) {
  Read read;
  ReadInto("Tune:d=4,o=5,b=120:8e6,a,p,4f#.,c7.\r\n", &read);
  ASSERT_TRUE(read.ok) << read.problem.why;
  EXPECT_EQ(read.name, "Tune");
  EXPECT_TRUE(read.notes.inOrder);
  // A quarter note at 120 beats a minute lasts 0.5 s.
  struct Expected {
    // The rest has no entry but shows as the gap from 0.75 s to 1.25 s. The f# takes the default
    // octave 5, so its key is 12 * 6 + 6 = 78. The 19 characters up to the second colon put the
    // first note at column 20.
    double start, end;
    int key, line, column;
  } expected[] = {{0.0, 0.25, 88, 1, 20},
                  {0.25, 0.75, 81, 1, 24},
                  {1.25, 2.0, 78, 1, 28},
                  {2.0, 2.75, 96, 1, 33}};
  ASSERT_EQ(read.notes.notes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const SourceNote& note = read.notes.notes[i];
    EXPECT_DOUBLE_EQ(read.notes.Seconds(note.start), expected[i].start) << i;
    EXPECT_DOUBLE_EQ(read.notes.Seconds(note.end), expected[i].end) << i;
    EXPECT_EQ(note.key, expected[i].key) << i;
    EXPECT_EQ(note.line, expected[i].line) << i;
    EXPECT_EQ(note.column, expected[i].column) << i;
  }
  EXPECT_EQ(read.notes.end, read.notes.notes.back().end);
}

TEST(Rtttl, WithoutDefaultsAQuarterNoteInOctave6At63Beats) {
  Read read;
  // The capital P is a rest as well, so two tokens give a single note.
  ReadInto("x::a, 2P", &read);
  ASSERT_TRUE(read.ok) << read.problem.why;
  ASSERT_EQ(read.notes.notes.size(), 1u);
  EXPECT_EQ(read.notes.notes[0].key, 93);  // A6
  EXPECT_DOUBLE_EQ(read.notes.Seconds(read.notes.notes[0].end), 60.0 / 63);
  // The final pause is the melody's: a half note after the quarter.
  EXPECT_DOUBLE_EQ(read.notes.Seconds(read.notes.end), 3 * 60.0 / 63);
}

TEST(Rtttl, PlacesCountLinesAndColumns) {
  Read read;
  // The \r passes as a blank and only \n starts a new line; the two blanks before the c put it at
  // column 3.
  ReadInto("x:d=4:\r\n8e,\n  c", &read);
  ASSERT_TRUE(read.ok) << read.problem.why;
  ASSERT_EQ(read.notes.notes.size(), 2u);
  EXPECT_EQ(read.notes.notes[0].line, 2);
  EXPECT_EQ(read.notes.notes[0].column, 1);
  EXPECT_EQ(read.notes.notes[1].line, 3);
  EXPECT_EQ(read.notes.notes[1].column, 3);
}

TEST(Rtttl, TheLoopAndTheStyleOfRtxAreReadAndIgnoredWithAWarning) {
  struct Case {
    const char* text;
    std::vector<std::string> warned;
  } cases[] = {
      {"Kylie:b=140,l=15,s=n,o=5:F,F,F.",
       {"\"l=15\": the loop count is ignored", "\"s=n\": the style"}},
      {"x:s=S,l=0:c", {"\"s=S\": the style", "\"l=0\": the loop"}},
      {"x:s=c:c", {}},  // continuous: as every note is played
  };
  for (const Case& c : cases) {
    Read read;
    ReadInto(c.text, &read);
    ASSERT_TRUE(read.ok) << c.text << ": " << read.problem.why;
    std::vector<Warning> warned = read.warnings.Summary();
    ASSERT_EQ(warned.size(), c.warned.size()) << c.text;
    for (std::size_t i = 0; i < warned.size(); ++i) {
      // Position 0 means the warning must begin with the expected words. The warnings are expected
      // in the order the ringtone has them, whichever of the two keys comes first.
      EXPECT_EQ(warned[i].text.find(c.warned[i]), 0u)
          << c.text << ": " << warned[i].text;
    }
  }
}

// The place is where the token starts, even when the fault sits further in, as with the 9 in
// "x::e9". Where the text runs out it is one past the last character: the nine of "x:d=4,o=5" give
// 1:10. The eleven-digit tempo would overflow an int if Number() did not hold its value.
TEST(Rtttl, BadTokensAreRefusedWithTheirPlace) {
  struct Case {
    const char* text;
    const char* where;
    const char* why;
  } cases[] = {
      {"no colon at all", "1:1", ""},
      {"x:d=4,o=5", "1:10", ""},
      {"x:d=3:a", "1:3", "\"d=3\": a duration"},
      {"x:o=9:a", "1:3", "\"o=9\": the octave"},
      {"x:b=0:a", "1:3", "\"b=0\": the tempo is 1 to 9999"},
      {"x:b=10000:a", "1:3", "\"b=10000\": the tempo is 1 to 9999"},
      {"x:b=99999999999:a", "1:3", "\"b=99999999999\": the tempo"},
      {"x:q=1:a", "1:3", "\"q=1\": a default is"},
      {"x:l=x:a", "1:3", "\"l=x\": the loop count is a number"},
      {"x:s=q:a", "1:3", "\"s=q\": the style is n"},
      {"x:d=4 o=5:a", "1:7", ""},
      {"x:d=4:8e,8x5", "1:10", "\"8x5\""},
      {"x:d=4:\r\n8e,3e", "2:4", "\"3e\""},
      {"x::e9", "1:4", "\"e9\""},
      {"x::e5q", "1:4", "\"e5q\""},
      {"x::e,,f", "1:6", ""},
      {"x::64e", "1:4", "\"64e\": a duration"},
      // Bytes a terminal may take for controls are not quoted.
      {"x::\x1A[2J", "1:4", "a note is a letter"},
      {"x::\xC3\xA9", "1:4", "a note is a letter"},
  };
  for (const Case& c : cases) {
    Read read;
    ReadInto(c.text, &read);
    EXPECT_FALSE(read.ok) << c.text;
    EXPECT_EQ(read.problem.where, c.where) << c.text;
    EXPECT_EQ(read.problem.why.find(c.why), 0u)
        << c.text << ": " << read.problem.why;
  }
}

}  // namespace
}  // namespace melody
