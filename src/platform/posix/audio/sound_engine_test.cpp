// The stream that waits for the player's first change: the player's head
// start, the first buffer beginning with the first line, and the holds that
// are given up.
#include "platform/posix/audio/sound_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int64_t Ms = 1000000;
constexpr int64_t Lead = 15 * Ms;
constexpr int64_t HeadStart = 165 * Ms;
constexpr std::size_t FirstFrames = 7200;  // 150 ms, the server's first ask.
constexpr uint16_t Divisor440 = 2711;

std::size_t LastSounding(const std::vector<float>& samples) {
  std::size_t last = 0;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) > 1e-3f) last = index;
  }
  return last;
}

std::size_t FirstSounding(const std::vector<float>& samples) {
  for (std::size_t index = 0; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) > 1e-3f) return index;
  }
  return samples.size();
}

TEST(SoundEngineHeadStart, FirstBufferStartsWithTheFirstLine) {
  posix::SoundEngine engine;
  engine.StartStream(Lead, true, HeadStart);
  EXPECT_TRUE(engine.Holding());
  engine.OfferHeadStart();
  int64_t now = 1000 * Ms;
  int64_t start = engine.StartHeadStart(now);
  EXPECT_EQ(start, now - HeadStart);
  // The head start runs through 50 ms of tone and a silent line at once.
  engine.Set(start, Divisor440);
  engine.Set(start + 50 * Ms, 0);
  EXPECT_TRUE(engine.Holding()) << "held until the player catches up";
  // The first buffer holds the changes of the head start less the lead.
  EXPECT_FALSE(engine.HeadStartCovered(start + 149 * Ms));
  EXPECT_TRUE(engine.HeadStartCovered(start + 150 * Ms));
  EXPECT_TRUE(engine.ReleaseHeadStart());
  EXPECT_FALSE(engine.Holding());
  EXPECT_FALSE(engine.ReleaseHeadStart()) << "released once";
  std::vector<float> samples(FirstFrames);
  engine.Render(now + 2 * Ms, samples.data(), samples.size());
  EXPECT_LT(FirstSounding(samples), 30u) << "the tone from the first sample";
  std::size_t end = LastSounding(samples);
  EXPECT_NEAR(static_cast<double>(end), 2400.0 + 32.0, 40.0)
      << "50 ms of tone and the band-limited edge's tail";
}

// A hold not taken up is given up at the player's first change, which is
// then placed as on any stream; and a stream opened after the first change
// never holds.
TEST(SoundEngineHeadStart, HoldsGivenUp) {
  struct Case {
    const char* name;
    bool setBefore;
    bool offered;
  };
  for (const Case& c : {Case{"not yet offered", false, false},
                        Case{"a change came first", true, true}}) {
    posix::SoundEngine engine;
    if (c.setBefore) engine.Set(1 * Ms, Divisor440);
    engine.StartStream(Lead, true, HeadStart);
    if (c.offered) engine.OfferHeadStart();
    EXPECT_EQ(engine.StartHeadStart(1000 * Ms), 0) << c.name;
    engine.Set(1000 * Ms, Divisor440);
    EXPECT_FALSE(engine.Holding()) << c.name;
    EXPECT_FALSE(engine.ReleaseHeadStart()) << c.name;
  }
}

}  // namespace
