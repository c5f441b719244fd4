// The start of the sound: a stream that opens before the script's first
// line holds its first write back for it, and that line sounds from the
// stream's first sample, with every line after it in its place.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "live/sound_engine.h"
#include "live/time_units.h"

namespace {

constexpr int64_t Ms = live::NanosecondsPerMillisecond;
constexpr int64_t Lead = 5 * Ms;
constexpr uint16_t Divisor440 = 2711;
constexpr std::size_t SamplesPerMs = live::SoundEngine::SampleRate / 1000;

std::size_t FirstSounding(const std::vector<float>& samples) {
  for (std::size_t index = 0; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) > 1e-3f) return index;
  }
  return samples.size();
}

std::size_t LastSounding(const std::vector<float>& samples) {
  std::size_t last = 0;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) > 1e-3f) last = index;
  }
  return last;
}

// A device that takes its whole buffer at once (ALSA) and a sound server
// that tells where its first sample sounds: the script starts at 1000 ms
// with a 10 ms line then silence; the player runs through what lies before
// its sound (it caught up) and the device's first write comes a little
// later.  The line is heard whole from the first sample.
TEST(SoundEngineStart, FirstLineSoundsFromTheStreamsFirstSample) {
  struct Output {
    const char* name;
    int64_t depth;
    int64_t firstSample;  // What the output tells AwaitScript.
    bool followsSound;
  };
  constexpr std::size_t Buffer = 20 * SamplesPerMs;
  for (Output output : {Output{"device", 0, -20 * Ms, false},
                        Output{"server", 220 * Ms, 16 * Ms, true}}) {
    SCOPED_TRACE(output.name);
    live::SoundEngine engine;
    engine.StartStream(Lead, output.depth, true, 10 * Ms);
    engine.AwaitScript(output.firstSample);
    EXPECT_TRUE(engine.FirstWriteHeld());
    int64_t start = engine.BeginScript(1000 * Ms);
    EXPECT_EQ(start, 1000 * Ms - (Lead - output.firstSample));
    engine.Set(start, Divisor440);
    engine.Set(start + 10 * Ms, 0);
    EXPECT_TRUE(engine.FirstWriteHeld()) << "until the player caught up";
    engine.CaughtUp();
    EXPECT_FALSE(engine.FirstWriteHeld());
    int64_t now = 1000 * Ms + Ms / 3;
    if (output.followsSound) engine.FollowSound(now, output.firstSample);
    std::vector<float> samples(Buffer);
    engine.Render(now, samples.data(), samples.size());
    std::size_t first = FirstSounding(samples);
    EXPECT_LT(first, 40u) << "the first sample's edge";
    EXPECT_NEAR(static_cast<double>(LastSounding(samples) - first),
                10.0 * SamplesPerMs + 32, 40.0)
        << "10 ms and the edge's tail";
  }
}

// A device's clock takes its phase from its second buffer, which may come
// a little later or sooner than the first said (ALSA's route into a server
// settled 0 to 9 ms later): the first line, which sounds from the first
// sample, keeps its 200 ms across that, and so do the lines after it.
TEST(SoundEngineStart, FirstLinesKeepTheirLengthsAsTheDeviceSettles) {
  constexpr std::size_t Period = 5 * SamplesPerMs;
  for (int64_t late : {int64_t{0}, 5 * Ms / 4, 4 * Ms, -Ms}) {
    SCOPED_TRACE(late);
    live::SoundEngine engine;
    engine.StartStream(Lead, 0, true);
    engine.AwaitScript(-20 * Ms);
    int64_t start = engine.BeginScript(1000 * Ms);
    engine.Set(start, Divisor440);
    engine.Set(start + 200 * Ms, 0);
    engine.Set(start + 300 * Ms, Divisor440);
    engine.Set(start + 400 * Ms, 0);
    engine.CaughtUp();
    std::vector<float> samples(20 * SamplesPerMs);
    engine.Render(1000 * Ms, samples.data(), samples.size());
    for (int64_t ask = 1005 * Ms + late; samples.size() < 500 * SamplesPerMs;
         ask += 5 * Ms) {
      samples.resize(samples.size() + Period);
      engine.Render(ask, samples.data() + samples.size() - Period, Period);
    }
    std::size_t first = FirstSounding(samples);
    EXPECT_LT(first, 40u) << "from the first sample";
    std::vector<float> second(samples.begin() + first + 250 * SamplesPerMs,
                              samples.end());
    std::size_t secondFirst = FirstSounding(second);
    EXPECT_NEAR(static_cast<double>(secondFirst + 50 * SamplesPerMs),
                100.0 * SamplesPerMs, 12.0)
        << "the silence between keeps its 100 ms";
    EXPECT_NEAR(static_cast<double>(LastSounding(second) - secondFirst),
                100.0 * SamplesPerMs + 32, 12.0)
        << "the second line keeps its 100 ms";
    std::vector<float> firstLine(samples.begin(),
                                 samples.begin() + 250 * SamplesPerMs);
    EXPECT_NEAR(static_cast<double>(LastSounding(firstLine) - first),
                200.0 * SamplesPerMs + 32, 12.0)
        << "the first line keeps its 200 ms";
  }
}

// A stream that opens once the script runs (a server restarted) writes at
// once, and the player's time is left as it is.
TEST(SoundEngineStart, StreamOpenedAfterTheStartWritesAtOnce) {
  live::SoundEngine engine;
  EXPECT_EQ(engine.BeginScript(1000 * Ms), 1000 * Ms);
  engine.StartStream(Lead);
  engine.AwaitScript(-20 * Ms);
  EXPECT_FALSE(engine.FirstWriteHeld());
}

// The player's time moves for the first time before any stream awaits it
// (no output opened in time): its time is left as it is, and a stream
// that was awaiting and is gone holds nothing.
TEST(SoundEngineStart, NoStreamNoHeadStart) {
  live::SoundEngine engine;
  engine.StartStream(Lead);
  engine.AwaitScript(-20 * Ms);
  engine.StopStream();
  EXPECT_FALSE(engine.FirstWriteHeld());
  EXPECT_EQ(engine.BeginScript(1000 * Ms), 1000 * Ms);
}

}  // namespace
