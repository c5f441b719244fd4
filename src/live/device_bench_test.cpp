// The engine on a simulated sound card (sim_device.h): a crystal up to 3 %
// off, feeding threads that wake late, a card that stalls or skips, a
// burst of lines that take no time.  What a listener hears is measured:
// every line's length, where the first one starts, where the stop falls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "live/device_clock.h"
#include "live/sim_bench.h"
#include "live/sim_device.h"
#include "live/sim_expect.h"

namespace live::sim {
namespace {

// A second and a half of lines of 20 to 200 ms, tone and silence by turns.
std::vector<Line> Script(std::size_t lines = 40) {
  return Alternating(lines, {60, 20, 110, 35, 200, 45, 80, 30});
}

struct Heard {
  std::vector<Tone> tones;
  double lastSound = 0.0;
};

// Plays `script` on a card from 1000 ms on, the card opened 2 ms before
// the script's first line.
template <typename Disturb>
Heard PlayOnCard(const DeviceSetup& setup, const std::vector<Line>& script,
                 Bench* bench, Disturb disturb) {
  SimDevice device(&bench->engine, setup, bench->now);
  disturb(&device);
  bench->Play(script, bench->now + 2 * Ms);
  bench->Run(bench->player->End() + 200 * Ms, device);
  Recording recording;
  device.AddTo(&recording);
  return {recording.Tones(), recording.LastSound()};
}

Heard PlayOnCard(const DeviceSetup& setup, const std::vector<Line>& script,
                 Bench* bench) {
  return PlayOnCard(setup, script, bench, [](SimDevice*) {});
}

// How long after its moment the `tone`-th tone line sounds (the script's
// tones are its even lines).
double Latency(const Bench& bench, const Heard& heard, std::size_t tone) {
  return heard.tones[tone].start -
         static_cast<double>(bench.player->Moment(2 * tone));
}

struct Card {
  const char* name;
  DeviceSetup setup;
};

DeviceSetup CardSetup(double rateError, double late, std::size_t periodMs,
                      int spikeEvery = 0, double spike = 0.0) {
  DeviceSetup setup;
  setup.rateError = rateError;
  setup.late = late;
  setup.period = SoundEngine::SampleRate / 1000 * periodMs;
  setup.buffer = 4 * setup.period;
  setup.lead = static_cast<int64_t>(periodMs) * Ms;
  setup.spikeEvery = spikeEvery;
  setup.spike = spike;
  return setup;
}

class CardTest : public ::testing::TestWithParam<Card> {};

// Every line is heard as long as it is on a card whose feeding thread
// wakes up to 3 ms late, and whose crystal is up to 3 % off: every tone
// starts the same time after its moment, to a millisecond, and lasts its
// line to 0.3 ms, once the clock has measured the card's rate (within the
// first second; on a card on the system's clock, from the first line on).
TEST_P(CardTest, LinesKeepTheirLengths) {
  const Card& card = GetParam();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    Bench bench(seed);
    DeviceSetup setup = card.setup;
    setup.seed = seed;
    Heard heard = PlayOnCard(setup, Script(60), &bench);
    ASSERT_EQ(heard.tones.size(), 30u);
    std::size_t first = 0;
    while (setup.rateError != 0.0 &&
           bench.player->Moment(2 * first) - bench.player->Moment(0) <
               1000 * Ms) {
      ++first;
    }
    for (std::size_t tone = first; tone < heard.tones.size(); ++tone) {
      const Line& line = bench.player->At(2 * tone);
      EXPECT_NEAR(heard.tones[tone].Length(), line.length, 0.3 * Ms)
          << "tone " << tone;
      EXPECT_NEAR(Latency(bench, heard, tone), Latency(bench, heard, first),
                  1.0 * Ms)
          << "tone " << tone;
    }
    for (std::size_t tone = 0; tone < heard.tones.size(); ++tone) {
      EXPECT_LT(heard.tones[tone].unevenness, 0.3) << "tone " << tone;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardTest,
    ::testing::Values(Card{"Exact", CardSetup(0.0, 0.2e6, 5)},
                      Card{"Fast3", CardSetup(0.03, 1e6, 5)},
                      Card{"Slow3", CardSetup(-0.03, 1e6, 5)},
                      Card{"Fast1Late3", CardSetup(0.01, 3e6, 10)},
                      Card{"Slow2Spikes", CardSetup(-0.02, 1e6, 10, 7, 12e6)}),
    RowName());

}  // namespace
}  // namespace live::sim

namespace live::sim {
namespace {

constexpr double Tolerance = 0.3 * Ms;

struct Start {
  const char* name;
  double rateError;
};

class CardStartTest : public ::testing::TestWithParam<Start> {};

// The script's first line sounds from the card's first sample, whole, as
// the lines after it do: on a card 3 % off, to the 3 % the clock has not
// yet measured.
TEST_P(CardStartTest, FirstLineSoundsFromTheFirstSample) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    Bench bench(seed);
    DeviceSetup setup = CardSetup(GetParam().rateError, 1e6, 5);
    setup.seed = seed;
    SimDevice device(&bench.engine, setup, bench.now);
    bench.Play(Script(8), bench.now + 2 * Ms);
    bench.Run(bench.player->End() + 100 * Ms, device);
    Recording recording;
    device.AddTo(&recording);
    std::vector<Tone> tones = recording.Tones();
    ASSERT_EQ(tones.size(), 4u);
    // The first edge's rise: the synth's latency.
    double first = tones[0].start - static_cast<double>(device.Started());
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.7 * Ms);
    double off = std::fabs(GetParam().rateError);
    // The lines of the first half second, before the clock measures the
    // card's rate.
    for (std::size_t tone = 0; tone < 3; ++tone) {
      double length = static_cast<double>(bench.player->At(2 * tone).length);
      EXPECT_NEAR(tones[tone].Length(), length, Tolerance + off * length)
          << "tone " << tone;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardStartTest,
                         ::testing::Values(Start{"Exact", 0.0},
                                           Start{"Fast3", 0.03},
                                           Start{"Slow3", -0.03}),
                         RowName());

// The orderly stop silences the card the stream's lead (the player's
// lateness in it) and the card's buffer after its moment, as the engine
// tells the late stop (SoundLead); the sound's last edge ends there.  The
// end of the process waits until the card has played that edge whole, and
// no longer than the card's buffer and a period more (it waits for the
// callback after the one that took the silence, then for what the card
// holds).
TEST(CardStop, FallsInPlaceAndTheDrainWaitsForIt) {
  for (double rateError : {0.0, 0.03, -0.03}) {
    SCOPED_TRACE(rateError);
    Bench bench;
    DeviceSetup setup = CardSetup(rateError, 1e6, 5);
    std::vector<Line> script = Script(29);  // Ends on a tone.
    SimDevice device(&bench.engine, setup, bench.now);
    bench.Play(script, bench.now + 2 * Ms);
    bench.Run(bench.player->End() + bench.lateness, device);
    int64_t ended =
        bench.Drain(device, [&] { return device.Latency(bench.now); });
    Recording recording;
    device.AddTo(&recording);
    double rate = SoundEngine::SampleRate * (1.0 + rateError);
    double buffer = static_cast<double>(setup.buffer) * 1e9 / rate;
    double stopped = static_cast<double>(bench.player->End()) +
                     static_cast<double>(bench.engine.SoundLead()) + buffer;
    std::vector<Tone> tones = recording.Tones();
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(tones.back().end - ToneTail() * 1e9 / SoundEngine::SampleRate,
                stopped, 0.5 * Ms);
    double last = recording.LastSound();
    EXPECT_GE(static_cast<double>(ended), last) << "the last edge sounded";
    double most = static_cast<double>(setup.buffer + setup.period) * 1e9 / rate;
    EXPECT_LT(static_cast<double>(ended), last + most) << "and no longer";
  }
}

struct Disturbance {
  const char* name;
  int64_t stall = 0;   // The card stops for this long at 2.5 s.
  double jump = 0.0;   // It skips this many samples at 2.5 s.
  int64_t closed = 0;  // The output closes it, and opens it again after.
};

class CardDisturbanceTest : public ::testing::TestWithParam<Disturbance> {};

// A card that stops for longer than any callback is late (the machine
// slept), skips far ahead, or goes and comes back: the sound comes back at
// the script's current place, the line it comes back in heard for what is
// left of it, and every other line where it belongs.
TEST_P(CardDisturbanceTest, SoundComesBackInPlace) {
  const Disturbance& disturbance = GetParam();
  constexpr int64_t At = 2500 * Ms;
  Bench bench;
  DeviceSetup setup = CardSetup(0.01, 1e6, 5);
  std::optional<SimDevice> device, reopened;
  device.emplace(&bench.engine, setup, bench.now);
  if (disturbance.stall > 0) device->StallAt(At, disturbance.stall);
  if (disturbance.jump > 0) device->JumpAt(At, disturbance.jump);
  bench.Play(Script(100), bench.now + 2 * Ms);
  int64_t end = bench.player->End() + 100 * Ms;
  double buffer = static_cast<double>(setup.buffer) * 1e9 /
                  (SoundEngine::SampleRate * (1.0 + setup.rateError));
  Gap gap{static_cast<double>(At),
          static_cast<double>(At + disturbance.stall) + buffer};
  if (disturbance.closed > 0) {
    bench.Run(At, *device);
    device->Close(At);
    bench.Run(At + disturbance.closed, *device);
    reopened.emplace(&bench.engine, setup, bench.now);
    bench.Run(end, *reopened);
    gap.to = static_cast<double>(reopened->Started());
    gap.settling = 1000 * Ms;
  } else {
    bench.Run(end, *device);
  }
  Recording recording;
  device->AddTo(&recording);
  if (reopened) reopened->AddTo(&recording);
  std::vector<Tone> tones = recording.Tones();
  ASSERT_GT(tones.size(), 20u);
  double latency =
      tones.back().start - static_cast<double>(bench.player->Moment(98));
  EXPECT_NEAR(latency, tones[8].start - bench.player->Moment(16), 1.0 * Ms)
      << "the stream's latency before and after";
  ExpectLinesInPlace(*bench.player, tones, latency, 1.0 * Ms, gap, 1000 * Ms);
}

INSTANTIATE_TEST_SUITE_P(Cards, CardDisturbanceTest,
                         ::testing::Values(Disturbance{"Stall", 400 * Ms},
                                           Disturbance{"LongStall", 3000 * Ms},
                                           Disturbance{"Jump", 0, 48000.0},
                                           Disturbance{"Reopened", 0, 0.0,
                                                       300 * Ms}),
                         RowName());

// A card fed in long periods with a deep buffer (ALSA's route into a
// server) closed and opened again mid-script: its first write fills the
// buffer at once, so its first samples stand for moments a buffer before
// the write.  The line the sound comes back in is heard for what is left
// of it, never longer, and the lines after keep their lengths.
TEST(CardReopen, DeepBufferComesBackWithinItsLine) {
  Bench bench;
  DeviceSetup setup = CardSetup(0.0, 1e6, 50);
  setup.buffer = 3 * setup.period;
  setup.lead = 5 * Ms;
  setup.calm = true;
  std::optional<SimDevice> device, reopened;
  device.emplace(&bench.engine, setup, bench.now);
  bench.Play(Alternating(40, {200, 20}), bench.now + 2 * Ms);
  // Back 60 ms into a tone line, well within a buffer of its start.
  constexpr std::size_t Line = 14;
  int64_t back = bench.player->Moment(Line) + 60 * Ms;
  bench.Run(bench.player->Moment(Line - 4), *device);
  device->Close(bench.now);
  bench.Run(back, *device);
  reopened.emplace(&bench.engine, setup, bench.now);
  bench.Run(bench.player->End() + 100 * Ms, *reopened);
  Recording recording;
  reopened->AddTo(&recording);
  std::vector<Tone> tones = recording.Tones();
  ASSERT_GT(tones.size(), 5u);
  const double tail = ToneTail() * 1e9 / 48000.0;
  double latency = tones[1].start - bench.player->Moment(Line + 2);
  double left = bench.player->Moment(Line + 1) + latency - tones[0].start;
  EXPECT_LT(tones[0].end - tail - tones[0].start, 200.0 * Ms + 1.0 * Ms)
      << "the line it came back in, never longer";
  EXPECT_NEAR(tones[0].end - tail - tones[0].start, left, 1.0 * Ms)
      << "heard for what is left of it";
  for (std::size_t index = 1; index + 1 < tones.size(); ++index) {
    EXPECT_NEAR(tones[index].end - tail - tones[index].start, 200.0 * Ms,
                1.0 * Ms)
        << "tone " << index << " after it keeps its length";
  }
}

// Thousands of lines that take no time at one moment (each a change of
// pitch) take one place in the engine's queue: the lines before them and
// the line after keep their places, and the pitch heard after them is
// the last one's.
TEST(CardBurst, LinesThatTakeNoTimeMergeIntoTheLast) {
  Bench bench;
  DeviceSetup setup = CardSetup(0.0, 1e6, 5);
  std::vector<Line> script = Script(20);
  std::vector<Line> burst;
  for (int index = 0; index < 3000; ++index) {
    burst.push_back({0, static_cast<uint16_t>(1000 + index)});
  }
  script.insert(script.begin() + 10, burst.begin(), burst.end());
  SimDevice device(&bench.engine, setup, bench.now);
  bench.Play(script, bench.now + 2 * Ms);
  bench.Run(bench.player->End() + 100 * Ms, device);
  Recording recording;
  device.AddTo(&recording);
  std::vector<Tone> tones = recording.Tones();
  ASSERT_EQ(tones.size(), 10u);
  ExpectLinesInPlace(*bench.player, tones,
                     tones[0].start - bench.player->Moment(0), Tolerance);
  EXPECT_NEAR(tones[5].halfCycle, HalfCycleOf(script[3010].divisor), 0.2);
}

struct Pace {
  const char* name;
  double rate;      // The card's pace for a while, against its nominal.
  double from, to;  // When, in s after the start.
};

class CardPaceTest : public ::testing::TestWithParam<Pace> {};

// A card that takes samples far faster or slower than its rate for a
// while (a driver that catches up after a hold-up, a capture driver that
// lags), while the clock measures it or later: the clock never takes the
// rate more than 5 % from the nominal one, either way.
TEST_P(CardPaceTest, RateStaysWithinItsBounds) {
  const Pace& pace = GetParam();
  constexpr double Rate = SoundEngine::SampleRate;
  constexpr double Start = 1e12;
  SimClock card(Start, Rate);
  card.ChangeRate(Start + pace.from * 1e9, Rate * pace.rate);
  card.ChangeRate(Start + pace.to * 1e9, Rate);
  DeviceClock clock(Rate);
  Jitter late(1, 1e6);
  constexpr int64_t Period = 480;
  for (int64_t end = Period;; end += Period) {
    double due = card.TimeOf(static_cast<double>(end));
    if (due > Start + (pace.to + 2.0) * 1e9) break;
    clock.Update(static_cast<int64_t>(due + late.Next()), end);
    // The time a sample takes, against the nominal.
    double period = Rate / clock.Rate();
    ASSERT_GE(period, 0.95 - 1e-9) << (due - Start) / 1e9;
    ASSERT_LE(period, 1.05 + 1e-9) << (due - Start) / 1e9;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardPaceTest,
    ::testing::Values(Pace{"FastWhileMeasured", 1.15, 0.0, 1.0},
                      Pace{"SlowWhileMeasured", 0.85, 0.0, 1.0},
                      Pace{"FastLater", 1.3, 3.0, 8.0},
                      Pace{"SlowLater", 0.7, 3.0, 8.0}),
    RowName());

}  // namespace
}  // namespace live::sim
