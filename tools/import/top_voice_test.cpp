/*
 * Checks which note TopVoice lets through at each moment, and where one stretch ends and the next
 * begins. VoiceOf feeds it notes and collects the stretches; ExpectVoice compares their times and
 * keys, while tests about a note's identity look at the ids, which Feed numbers in the order
 * given.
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

class Stretches : public SegmentSink {
 public:
  void Take(const Segment& segment) override { taken.push_back(segment); }
  void Finish() override { finished = true; }
  std::vector<Segment> taken;
  bool finished = false;
};

std::vector<Segment> VoiceOf(const std::vector<SourceNote>& notes) {
  Stretches stretches;
  TopVoice voice(&stretches);
  Feed(notes, &voice);
  EXPECT_TRUE(stretches.finished);
  return stretches.taken;
}

void ExpectVoice(const std::vector<SourceNote>& notes,
                 const std::vector<Stretch>& expected) {
  std::vector<Segment> voice = VoiceOf(notes);
  // Stops before the loop when the counts differ, so no index runs past the end of either list.
  ASSERT_EQ(voice.size(), expected.size());
  for (std::size_t i = 0; i < voice.size(); ++i) {
    // Note serves only to turn seconds into time units, with the same rounding as the notes fed
    // in.
    EXPECT_EQ(voice[i].start, Note(expected[i].start, 0, 0).start) << i;
    EXPECT_EQ(voice[i].end, Note(expected[i].end, 0, 0).start) << i;
    EXPECT_EQ(voice[i].rest ? -1 : voice[i].key, expected[i].key) << i;
  }
}

TEST(TopVoice, AChordSoundsItsHighestNote) {
  ExpectVoice({Note(0, 1, 60), Note(0, 1, 67), Note(0, 1, 64)}, {{0, 1, 67}});
}

// At 1 s the end of 72 comes before the start of 71, but no time passes between them, so 64 is not
// heard until 1.5 s.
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
  std::vector<Segment> voice = VoiceOf({Note(0, 1, 69), Note(1, 2, 69)});
  ASSERT_EQ(voice.size(), 2u);
  EXPECT_NE(voice[0].note.id, voice[1].note.id);
}

TEST(TopVoice, ALowerNoteHeardAgainKeepsItsNote) {
  std::vector<Segment> voice = VoiceOf({Note(0, 3, 60), Note(1, 2, 72)});
  ASSERT_EQ(voice.size(), 3u);
  EXPECT_EQ(voice[0].note.id, voice[2].note.id);
}

// Note 0 ends at 2 s unheard. The pieces of note 1 before and after that moment share an id and
// merge, which leaves two stretches.
TEST(TopVoice, OfEqualKeysTheOneStruckLast) {
  std::vector<Segment> voice = VoiceOf({Note(0, 2, 69), Note(1, 3, 69)});
  ASSERT_EQ(voice.size(), 2u);
  EXPECT_EQ(voice[0].note.id, 0u);
  EXPECT_EQ(voice[1].note.id, 1u);
}

// Calls the voice directly because Feed finishes with NoEnd, which adds no rest.
TEST(TopVoice, TheEndAReaderGivesIsARestAfterTheLastNote) {
  Stretches stretches;
  TopVoice voice(&stretches);
  Problem problem;
  SourceNote note = Note(0, 1, 69);
  voice.Starts(note, &problem);
  voice.Ends(note, &problem);
  voice.Finish(Note(1.5, 0, 0).start, &problem);
  ASSERT_EQ(stretches.taken.size(), 2u);
  EXPECT_TRUE(stretches.taken[1].rest);
  EXPECT_EQ(stretches.taken[1].end, Note(1.5, 0, 0).start);
}

}  // namespace
}  // namespace melody
