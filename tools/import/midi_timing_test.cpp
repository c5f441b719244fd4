#include "midi_timing.h"

#include <gtest/gtest.h>

#include <limits>

namespace melody {
namespace {

double Seconds(const MidiTiming& timing, long tick) {
  return static_cast<double>(timing.At(tick)) /
         static_cast<double>(timing.UnitsPerSecond());
}

TEST(MidiTiming, WithoutTempoAQuarterNoteLastsHalfASecond) {
  MidiTiming timing(480);
  EXPECT_EQ(timing.At(480) * 2, timing.UnitsPerSecond());
}

TEST(MidiTiming, TempoChangesCountFromTheirTick) {
  MidiTiming timing(480);
  timing.Tempo(0, 250000);     // 240 beats a minute from the start
  timing.Tempo(0, 250000);     // of changes at the same tick the last counts
  timing.Tempo(960, 1000000);  // 60 beats a minute from beat 3
  EXPECT_DOUBLE_EQ(Seconds(timing, 960), 0.5);
  EXPECT_DOUBLE_EQ(Seconds(timing, 1440), 1.5);
  timing.Tempo(1440, 0);  // no tempo: ignored
  EXPECT_DOUBLE_EQ(Seconds(timing, 1920), 2.5);
}

// A quarter note of 625,000 us in 480 ticks: every note of 480 ticks ends
// on an exact half of 10 ms, exactly.
TEST(MidiTiming, TimesAreExact) {
  MidiTiming timing(480);
  timing.Tempo(0, 625000);
  for (long quarter = 1; quarter <= 4; ++quarter) {
    EXPECT_EQ(timing.At(480 * quarter) * 1600,
              timing.UnitsPerSecond() * 1000 * quarter);
  }
  // The same at 29.97 frames a second: 30,000 frames last 1,001 s.
  MidiTiming smpte(0xE302);  // 2 ticks a frame
  EXPECT_EQ(smpte.At(60000), smpte.UnitsPerSecond() * 1001);
}

TEST(MidiTiming, SmpteCountsFramesAndIgnoresTempo) {
  struct Case {
    uint16_t division;
    double ticksPerSecond;
  } cases[] = {{0xE728, 25.0 * 40},
               {0xE850, 24.0 * 80},
               {0xE302, 30000.0 / 1001 * 2},
               {0xE204, 30.0 * 4}};
  for (const Case& c : cases) {
    MidiTiming timing(c.division);
    timing.Tempo(0, 1000000);
    ASSERT_TRUE(timing.Smpte()) << c.division;
    EXPECT_DOUBLE_EQ(Seconds(timing, 1000), 1000 / c.ticksPerSecond);
  }
}

TEST(MidiTiming, ATimeBeyondWhatATimeHoldsIsHeldAtTheLargest) {
  MidiTiming timing(1);
  timing.Tempo(0, 0xFFFFFF);
  EXPECT_EQ(timing.At(std::numeric_limits<long>::max()),
            std::numeric_limits<Time>::max());
}

TEST(MidiTiming, DivisionsThatTimeNothingAreInvalid) {
  EXPECT_FALSE(MidiTiming(0).Valid());
  EXPECT_FALSE(MidiTiming(0xE100).Valid());  // -31 frames a second
  EXPECT_FALSE(MidiTiming(0xE700).Valid());  // 0 ticks a frame
  EXPECT_TRUE(MidiTiming(96).Valid());
}

}  // namespace
}  // namespace melody
