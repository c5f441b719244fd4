/*
 * Runs ReadRtttl on whole ringtones and checks the notes' times, keys and places, or the place and
 * first words of the problem when the text is refused.
 */
#include "rtttl_reader.h"

#include <gtest/gtest.h>

namespace melody {
namespace {

// The rest takes 0.75 to 1.25 s and shows only as the gap before the f#. The two dotted notes
// cover a dot without an octave and a dot after one, and the line end after the last note must be
// skipped.
TEST(Rtttl, NotesTakeTheDefaultsAndTheirOwnDurationOctaveAndDot) {
  Melody melody;
  Problem problem;
  ASSERT_TRUE(
      ReadRtttl("Tune:d=4,o=5,b=120:8e6,a,p,4f#.,c7.\r\n", &melody, &problem))
      << problem.why;
  EXPECT_EQ(melody.name, "Tune");
  // A quarter note at 120 beats a minute lasts 0.5 s.
  struct Expected {
    double start, end;
    int key;
    const char* place;
  } expected[] = {{0.0, 0.25, 88, "1:20"},
                  {0.25, 0.75, 81, "1:24"},
                  {1.25, 2.0, 78, "1:28"},
                  {2.0, 2.75, 96, "1:33"}};
  ASSERT_EQ(melody.notes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(melody.notes[i].start, expected[i].start) << i;
    EXPECT_DOUBLE_EQ(melody.notes[i].end, expected[i].end) << i;
    EXPECT_EQ(melody.notes[i].key, expected[i].key) << i;
    EXPECT_EQ(melody.notes[i].place, expected[i].place) << i;
  }
}

// The capital P is a rest, so only the a is stored: key 12 * 7 + 9 = 93.
TEST(Rtttl, WithoutDefaultsAQuarterNoteInOctave6At63Beats) {
  Melody melody;
  Problem problem;
  ASSERT_TRUE(ReadRtttl("x::a, 2P", &melody, &problem)) << problem.why;
  ASSERT_EQ(melody.notes.size(), 1u);
  EXPECT_EQ(melody.notes[0].key, 93);  // A6
  EXPECT_DOUBLE_EQ(melody.notes[0].end, 60.0 / 63);
}

// The place is where the token starts, not the byte that is wrong: "8x5" is reported at its 8. For
// "x:d=4,o=5" it is column 10, one past the last character.
TEST(Rtttl, BadTokensAreRefusedWithTheirPlace) {
  struct Case {
    const char* text;
    const char* where;
    const char* token;
  } cases[] = {
      {"no colon at all", "1:1", ""},       {"x:d=4,o=5", "1:10", ""},
      {"x:d=3:a", "1:3", "\"d=3\""},        {"x:o=9:a", "1:3", "\"o=9\""},
      {"x:b=0:a", "1:3", "\"b=0\""},        {"x:q=1:a", "1:3", "\"q=1\""},
      {"x:d=4 o=5:a", "1:7", ""},           {"x:d=4:8e,8x5", "1:10", "\"8x5\""},
      {"x:d=4:\r\n8e,3e", "2:4", "\"3e\""}, {"x::e9", "1:4", "\"e9\""},
      {"x::e5q", "1:4", "\"e5q\""},         {"x::e,,f", "1:6", ""},
  };
  for (const Case& c : cases) {
    Melody melody;
    Problem problem;
    EXPECT_FALSE(ReadRtttl(c.text, &melody, &problem)) << c.text;
    EXPECT_EQ(problem.where, c.where) << c.text;
    // The message must begin with the quoted token. An empty `token` matches any message, so those
    // cases check the place alone.
    EXPECT_EQ(problem.why.find(c.token), 0u) << c.text << ": " << problem.why;
  }
}

}  // namespace
}  // namespace melody
