/*
 * Hands small note lists to TopVoice and compares the segments it returns. ExpectVoice checks
 * times and keys in order, and the last two tests look at the note index, which tells a repeated
 * key from one that carries on.
 */
#include "top_voice.h"

#include <gtest/gtest.h>

#include "test_note.h"

namespace melody {
namespace {

struct Stretch {
  double start, end;
  int key;  // -1 for a rest
};

void ExpectVoice(const std::vector<SourceNote>& notes,
                 const std::vector<Stretch>& expected) {
  // A size mismatch stops here, so the loop never indexes past `expected`.
  std::vector<Segment> voice = TopVoice(notes);
  ASSERT_EQ(voice.size(), expected.size());
  for (std::size_t i = 0; i < voice.size(); ++i) {
    EXPECT_DOUBLE_EQ(voice[i].start, expected[i].start) << i;
    EXPECT_DOUBLE_EQ(voice[i].end, expected[i].end) << i;
    EXPECT_EQ(voice[i].rest ? -1 : voice[i].key, expected[i].key) << i;
  }
}

TEST(TopVoice, AChordSoundsItsHighestNote) {
  ExpectVoice({Note(0, 1, 60), Note(0, 1, 67), Note(0, 1, 64)}, {{0, 1, 67}});
}

TEST(TopVoice, AMelodyOverAHeldChordAndTheChordAgainAfterIt) {
  ExpectVoice(
      {Note(0, 2, 60), Note(0, 2, 64), Note(0.5, 1, 72), Note(1, 1.5, 71)},
      {{0, 0.5, 64}, {0.5, 1, 72}, {1, 1.5, 71}, {1.5, 2, 64}});
}

TEST(TopVoice, GapsAreRestsFromTheStartOfTheFile) {
  ExpectVoice({Note(0.25, 0.5, 69), Note(1, 1.5, 69)},
              {{0, 0.25, -1}, {0.25, 0.5, 69}, {0.5, 1, -1}, {1, 1.5, 69}});
}

TEST(TopVoice, ANoteStruckAgainIsANewStretch) {
  // Both stretches have key 69, so only the note index shows the second strike.
  std::vector<Segment> voice = TopVoice({Note(0, 1, 69), Note(1, 2, 69)});
  ASSERT_EQ(voice.size(), 2u);
  EXPECT_NE(voice[0].note, voice[1].note);
}

// Key 60 sounds over 0-1 and 2-3, with 72 between: three segments, the outer two naming one note.
TEST(TopVoice, ALowerNoteHeardAgainKeepsItsNote) {
  std::vector<Segment> voice = TopVoice({Note(0, 3, 60), Note(1, 2, 72)});
  ASSERT_EQ(voice.size(), 3u);
  EXPECT_EQ(voice[0].note, voice[2].note);
}

}  // namespace
}  // namespace melody
