/*
 * Checks the conversion directly on the clock, with no file read: the default tempo, changes given
 * out of order, SMPTE rates and divisions that time nothing.
 */
#include "midi_timing.h"

#include <gtest/gtest.h>

namespace melody {
namespace {

TEST(MidiTiming, WithoutTempoAQuarterNoteLastsHalfASecond) {
  MidiTiming timing(480);
  EXPECT_DOUBLE_EQ(timing.Seconds(480), 0.5);
}

TEST(MidiTiming, TempoChangesInAnyOrderCountFromTheirTick) {
  MidiTiming timing(480);
  timing.AddTempo(960, 1000000);  // 60 beats a minute from beat 3
  timing.AddTempo(0, 250000);     // 240 beats a minute from the start
  // Two quarter notes of 0.25 seconds; the next line adds one of a full second.
  EXPECT_DOUBLE_EQ(timing.Seconds(960), 0.5);
  EXPECT_DOUBLE_EQ(timing.Seconds(1440), 1.5);
}

TEST(MidiTiming, SmpteCountsFramesAndIgnoresTempo) {
  // The high byte is the negative rate: 0xE3 is -29, for 30000 / 1001 frames a second, and 0x02
  // the ticks a frame.
  struct Case {
    uint16_t division;
    double ticksPerSecond;
  } cases[] = {{0xE728, 25.0 * 40},
               {0xE850, 24.0 * 80},
               {0xE302, 30000.0 / 1001 * 2},
               {0xE204, 30.0 * 4}};
  for (const Case& c : cases) {
    MidiTiming timing(c.division);
    // Added so that the expected times below show it has no effect.
    timing.AddTempo(0, 1000000);
    ASSERT_TRUE(timing.Smpte()) << c.division;
    EXPECT_DOUBLE_EQ(timing.Seconds(1000), 1000 / c.ticksPerSecond);
  }
}

TEST(MidiTiming, DivisionsThatTimeNothingAreInvalid) {
  EXPECT_FALSE(MidiTiming(0).Valid());
  EXPECT_FALSE(MidiTiming(0xE100).Valid());  // -31 frames a second
  EXPECT_FALSE(MidiTiming(0xE700).Valid());  // 0 ticks a frame
  EXPECT_TRUE(MidiTiming(96).Valid());
}

}  // namespace
}  // namespace melody
