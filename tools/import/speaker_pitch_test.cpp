#include "speaker_pitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace melody {
namespace {

TEST(SpeakerPitch, A4IsWrittenAs440AndHeardAt440_13) {
  EXPECT_EQ(SpeakerFrequency(EqualTemperedHz(69)), 440);
  EXPECT_NEAR(HeardHz(440), 440.13, 0.005);
}

// No frequency the player sounds comes nearer a note than the one chosen:
// every key a speaker sounds, against every frequency.
TEST(SpeakerPitch, NoFrequencyIsHeardNearerTheNote) {
  for (int key = 15; key <= 127; ++key) {
    double wanted = EqualTemperedHz(key);
    int chosen = SpeakerFrequency(wanted);
    double chosenError = std::fabs(std::log2(HeardHz(chosen) / wanted));
    for (int f = 19; f <= 65535; ++f) {
      double error = std::fabs(std::log2(HeardHz(f) / wanted));
      ASSERT_GE(error, chosenError)
          << "key " << key << ": " << f << " is heard nearer than " << chosen;
    }
  }
}

TEST(SpeakerPitch, OfFrequenciesHeardAlikeTheNearestIsWritten) {
  // Near 12,543.85 Hz (G9) several frequencies share a divisor.
  int chosen = SpeakerFrequency(EqualTemperedHz(127));
  EXPECT_NEAR(chosen, 12543.85, 1.0);
}

TEST(SpeakerPitch, KeysOutOfRangeMoveByOctaves) {
  struct Case {
    int key;
    int moved;
  } cases[] = {{15, 15},   {14, 26},   {0, 24},   {-12, 24},
               {135, 135}, {136, 124}, {160, 124}};
  for (const Case& c : cases) {
    EXPECT_EQ(KeyInRange(c.key), c.moved) << c.key;
  }
}

TEST(SpeakerPitch, NoteNames) {
  EXPECT_STREQ(NoteLetters(69), "A");
  EXPECT_EQ(NoteOctave(69), 4);
  EXPECT_STREQ(NoteLetters(61), "C#");
  EXPECT_EQ(NoteOctave(61), 4);
  EXPECT_STREQ(NoteLetters(0), "C");
  EXPECT_EQ(NoteOctave(0), -1);
  EXPECT_STREQ(NoteLetters(-1), "B");
  EXPECT_EQ(NoteOctave(-1), -2);
}

}  // namespace
}  // namespace melody
