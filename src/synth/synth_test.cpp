/*
 * Checks the samples SquareSynth renders: exact silence, the shape of starts and stops, pitch,
 * phase across divisor changes, level, and freedom from aliasing. Each test builds its own synth
 * and alternates SetDivisor with Render, so the number of frames rendered between calls decides
 * when a change takes place. A Render whose result is dropped moves the synth on, often by
 * SettleFrames to get past a transition. Edges are compared with the steepest step of a steady
 * tone rendered by a second synth, not with fixed numbers.
 */
#include "synth/square_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/pitch.h"
#include "synth/alias_meter.h"

namespace synth {
namespace {

// Advances the synth by this many frames, so calls made only to skip ahead still matter. Zero
// frames gives an empty vector.
std::vector<float> Render(SquareSynth& synth, std::size_t frames) {
  std::vector<float> out(frames);
  synth.Render(out.data(), out.size());
  return out;
}

// Compares exactly, so even a tiny residue of a faded tone fails; an empty vector passes.
bool AllZero(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [](float s) { return s == 0.0f; });
}

// Sees only neighbours within one vector: a jump between two separate renders goes unnoticed
// unless the caller joins them first. Fewer than two samples give 0.
float LargestStep(const std::vector<float>& samples) {
  float largest = 0.0f;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  }
  return largest;
}

// The largest sample-to-sample step of the steady tone: the band-limited
// square's own steepest edge over many edge positions.
float SteadyLargestStep(double rate, uint16_t divisor) {
  SquareSynth synth(rate);
  synth.SetDivisor(divisor);
  // Drops the start from silence, so that only the steady wave's edges set the limit.
  Render(synth, SquareSynth::SettleFrames);
  return LargestStep(Render(synth, 48000));
}

// Times (in frames) where the wave crosses zero, linearly interpolated.
std::vector<double> ZeroCrossings(const std::vector<float>& samples) {
  std::vector<double> times;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1], b = samples[i];
    // Zero counts as positive, so a sample of exactly 0 between opposite signs gives one crossing,
    // not two, and silence gives none. With a = 0.1 and b = -0.3 the crossing lies 0.1 / 0.4 =
    // 0.25 frames after sample i - 1.
    if ((a < 0) != (b < 0) && a != b) times.push_back(i - 1 + a / (a - b));
  }
  return times;
}

struct RateAndDivisor {
  double rate;
  uint16_t divisor;
};

class NeverAudibleTest : public testing::TestWithParam<RateAndDivisor> {};

// Whether a divisor is silent depends on the rate: 18 is about 66 kHz, too high at 48000 Hz, yet
// PitchTest expects it to sound at 192000 Hz.
TEST_P(NeverAudibleTest, RendersExactSilence) {
  SquareSynth synth(GetParam().rate);
  EXPECT_TRUE(AllZero(Render(synth, 1000))) << "before any tone";
  synth.SetDivisor(GetParam().divisor);
  EXPECT_TRUE(AllZero(Render(synth, 4000)));
}

INSTANTIATE_TEST_SUITE_P(
    SilentCases, NeverAudibleTest,
    testing::Values(RateAndDivisor{48000, 0},
                    // Fundamentals above the Nyquist frequency.
                    RateAndDivisor{48000, 1}, RateAndDivisor{48000, 18},
                    RateAndDivisor{48000, 49},  // 24351 Hz
                    RateAndDivisor{44100, 54},  // 22096 Hz
                    // No usable sample rate.
                    RateAndDivisor{0, 1000}, RateAndDivisor{-44100, 1000}));

struct StopCase {
  double rate;
  uint16_t tone;
  uint16_t stop;  // 0, or a divisor above the Nyquist frequency
};

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, FadesThroughABandLimitedStepToExactSilence) {
  const StopCase& c = GetParam();
  SquareSynth synth(c.rate);
  synth.SetDivisor(c.tone);
  // Stops the tone in mid-wave: for 48000 Hz and divisor 2712 a half cycle is about 54.5 frames,
  // so frame 1234 falls about 0.62 of the way through one.
  Render(synth, 1234);
  synth.SetDivisor(c.stop);
  const std::vector<float> transition =
      Render(synth, SquareSynth::SettleFrames);
  // Must come after the transition has been rendered, since it continues from there; the fade has
  // to be wholly over within SettleFrames.
  EXPECT_TRUE(AllZero(Render(synth, 4000)));
  EXPECT_LE(LargestStep(transition), SteadyLargestStep(c.rate, c.tone) * 1.01f);
}

INSTANTIATE_TEST_SUITE_P(StopCases, StopTest,
                         testing::Values(StopCase{48000, 2712, 0},
                                         StopCase{44100, 239, 0},
                                         StopCase{44100, 60, 54},
                                         StopCase{48000, 1193, 18}));

class StartTest : public testing::TestWithParam<RateAndDivisor> {};

// A tone rises from silence, its step centred LatencyFrames after the call.
TEST_P(StartTest, RisesThroughABandLimitedStep) {
  const RateAndDivisor& c = GetParam();
  SquareSynth synth(c.rate);
  Render(synth, 100);
  synth.SetDivisor(c.divisor);
  const std::vector<float> start = Render(synth, SquareSynth::SettleFrames);
  // The vector begins at the SetDivisor call, so the index is the delay itself. A band-limited
  // step from 0 to the amplitude is symmetric and passes half the amplitude at its centre; the
  // next line checks that the first half cycle is the positive one.
  EXPECT_NEAR(start[SquareSynth::LatencyFrames], DefaultAmplitude / 2, 1e-6);
  EXPECT_GT(start[SquareSynth::LatencyFrames + 1], DefaultAmplitude / 2);
  EXPECT_LE(LargestStep(start), SteadyLargestStep(c.rate, c.divisor) * 1.01f);
}

INSTANTIATE_TEST_SUITE_P(StartCases, StartTest,
                         testing::Values(RateAndDivisor{48000, 2712},
                                         RateAndDivisor{44100, 62799}));

class PitchTest : public testing::TestWithParam<RateAndDivisor> {};

// Pitch from the first and last zero crossings of a long render: two per
// cycle, at the edges of the band-limited square.
TEST_P(PitchTest, MatchesTheTimerClockOverTheDivisor) {
  const RateAndDivisor& c = GetParam();
  SquareSynth synth(c.rate);
  synth.SetDivisor(c.divisor);
  Render(synth, SquareSynth::SettleFrames);  // the start's pre-ringing
  const std::vector<double> crossings =
      ZeroCrossings(Render(synth, static_cast<std::size_t>(c.rate * 5)));
  // Even the lowest tone, 19 Hz, crosses zero about 190 times in five seconds. The check also
  // keeps front() and back() off an empty vector.
  ASSERT_GT(crossings.size(), 100u);
  // n crossings enclose n - 1 half cycles, so 191 crossings make 95 cycles.
  const double cycles = (crossings.size() - 1) / 2.0;
  // In frames. Five seconds at 48000 Hz span nearly 240000, so the tolerance of one frame is about
  // 4 parts per million.
  const double span = crossings.back() - crossings.front();
  // Interpolated crossings are good to a frame even next to the Nyquist
  // frequency, where the tone is sampled barely twice a cycle.
  EXPECT_NEAR(cycles / (span / c.rate) / DivisorHz(c.divisor), 1.0, 1.0 / span);
}

// Divisors 55 at 44100 Hz and 50 at 48000 Hz are the lowest that still sound; one less, 54 and 49,
// must be silent in NeverAudibleTest.
INSTANTIATE_TEST_SUITE_P(Pitches, PitchTest,
                         testing::Values(RateAndDivisor{48000, 62799},  // 19 Hz
                                         RateAndDivisor{44100, 2712},  // 440 Hz
                                         RateAndDivisor{48000, 1193},
                                         RateAndDivisor{44100, 239},
                                         // Just below the Nyquist frequency.
                                         RateAndDivisor{44100, 55},
                                         RateAndDivisor{48000, 50},
                                         RateAndDivisor{192000, 18}));

struct ChangeCase {
  double rate;
  uint16_t from, to;
  std::size_t changeFrame;
};

class PitchChangeTest : public testing::TestWithParam<ChangeCase> {};

// The wave keeps its place in the half cycle and only the rate changes, so
// the next edges follow from the old and new half periods.
TEST_P(PitchChangeTest, ContinuesThePhase) {
  const ChangeCase& c = GetParam();
  const double halfFrom = c.rate / DivisorHz(c.from) / 2;
  const double halfTo = c.rate / DivisorHz(c.to) / 2;
  SquareSynth synth(c.rate);
  synth.SetDivisor(c.from);
  std::vector<float> out = Render(synth, c.changeFrame);
  synth.SetDivisor(c.to);
  const std::vector<float> after = Render(synth, 20000);
  out.insert(out.end(), after.begin(), after.end());

  // Half cycles completed at the change; the fraction is the place within the current one. For
  // 2712 to 1356 at frame 1000, 1000 / 54.55 = 18.33, so 0.67 of a new half cycle of 27.3 frames
  // remains and the edge is due about 18.2 frames after the change.
  const double elapsed = c.changeFrame / halfFrom;
  const double firstEdgeAfter =
      SquareSynth::LatencyFrames + c.changeFrame +
      (1.0 - (elapsed - std::floor(elapsed))) * halfTo;
  const std::vector<double> crossings = ZeroCrossings(out);
  // The half frame skips an old edge that falls right at the change. It can't be much larger: from
  // divisor 100 to 101 the first new edge is expected only about 0.69 frames after the change.
  const auto next =
      std::upper_bound(crossings.begin(), crossings.end(),
                       SquareSynth::LatencyFrames + c.changeFrame + 0.5);
  // Guards the loop's reads through next.
  ASSERT_GE(crossings.end() - next, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(next[k], firstEdgeAfter + k * halfTo, 0.05) << "edge " << k;
  }
  // Both renders were joined in out, so a jump at the change itself is measured too. Either tone
  // may have the steeper edge, hence the larger of the two limits.
  EXPECT_LE(LargestStep(out), std::max(SteadyLargestStep(c.rate, c.from),
                                       SteadyLargestStep(c.rate, c.to)) *
                                  1.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PitchChangeTest,
    testing::Values(ChangeCase{48000, 2712, 1356, 1000},  // octave up
                    ChangeCase{48000, 1356, 2712, 1777},  // octave down
                    ChangeCase{44100, 239, 5000, 3001},
                    ChangeCase{44100, 62799, 300, 12345},
                    ChangeCase{48000, 100, 101, 999}));

// Live output renders in buffers of whatever size the device asks for.
TEST(ChunkingTest, PiecesMatchOneLongRender) {
  struct Change {
    std::size_t frame;
    uint16_t divisor;
  };
  // Must stay in ascending frame order, as both loops below subtract unsigned frame numbers. The
  // pairs at 300 and 301 and at 5000 and 5003 start a new change while the one before is still
  // passing through the output.
  const Change changes[] = {{0, 2712},     {300, 1193}, {301, 239}, {2000, 0},
                            {2100, 62799}, {5000, 18},  {5003, 400}};
  // The 0 checks that an empty render leaves the synth unchanged.
  const std::size_t chunks[] = {1, 0, 255, 256, 17, 1000, 3, 64};
  const std::size_t total = 8000;

  SquareSynth whole(44100);
  std::vector<float> expected;
  std::size_t frame = 0;
  for (const Change& c : changes) {
    const std::vector<float> part = Render(whole, c.frame - frame);
    expected.insert(expected.end(), part.begin(), part.end());
    whole.SetDivisor(c.divisor);
    frame = c.frame;
  }
  const std::vector<float> rest = Render(whole, total - frame);
  expected.insert(expected.end(), rest.begin(), rest.end());

  SquareSynth pieces(44100);
  std::vector<float> actual(total);
  const Change* next = changes;
  std::size_t done = 0;
  for (std::size_t i = 0; done < total; ++i) {
    std::size_t n = std::min(chunks[i % std::size(chunks)], total - done);
    // Applies changes due at this frame before rendering it, as the single long render did.
    while (next != std::end(changes) && next->frame == done) {
      pieces.SetDivisor((next++)->divisor);
    }
    // Cuts the piece short at the next change; stepping over it would mean next->frame never
    // equals done. At frame 256 the 256-frame piece becomes 44, ending at 300.
    if (next != std::end(changes)) n = std::min(n, next->frame - done);
    pieces.Render(actual.data() + done, n);
    done += n;
  }
  // Exact equality: the split into buffers may not alter even the rounding.
  EXPECT_EQ(actual, expected);
}

// Peaks as a multiple of the amplitude: the Gibbs overshoot of a square
// with many harmonics, and the fundamental alone (4 / pi) for a high tone.
constexpr float ManyHarmonicsPeak = 1.2f;
// 4 / pi is about 1.27324, rounded up here so that a pure sine at full level passes.
constexpr float FundamentalOnlyPeak = 1.2733f;

struct LevelCase {
  double rate;
  uint16_t divisor;
  float amplitude;
  float peak;
};

class LevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, FlatPartsAtTheAmplitudeAndPeaksBounded) {
  const LevelCase& c = GetParam();
  SquareSynth synth(c.rate, c.amplitude);
  synth.SetDivisor(c.divisor);
  Render(synth, SquareSynth::SettleFrames);
  const std::vector<float> out = Render(synth, 48000);
  const auto [low, high] = std::minmax_element(out.begin(), out.end());
  EXPECT_LE(*high, c.peak * c.amplitude);
  EXPECT_GE(*low, -c.peak * c.amplitude);
  // Far from the edges the band-limited square is flat.
  if (c.rate / DivisorHz(c.divisor) > 4 * SquareSynth::SettleFrames) {
    // Looks for samples equal to the amplitude exactly, so corrections from distant edges must
    // leave no trace in a float. Shorter cycles, which may never settle flat, are held only to the
    // peak limits.
    EXPECT_NE(std::count(out.begin(), out.end(), c.amplitude), 0);
    EXPECT_NE(std::count(out.begin(), out.end(), -c.amplitude), 0);
  }
}

// Divisor 72 is about 16.6 kHz; its third harmonic, near 49.7 kHz, is far above the Nyquist
// frequency, so only the fundamental's sine is left and the higher peak applies.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelTest,
    testing::Values(LevelCase{48000, 62799, 0.25f, ManyHarmonicsPeak},
                    LevelCase{44100, 11932, 0.25f, ManyHarmonicsPeak},
                    LevelCase{44100, 2712, 0.25f, ManyHarmonicsPeak},
                    LevelCase{48000, 2712, 0.8f, ManyHarmonicsPeak},
                    LevelCase{48000, 239, 0.25f, FundamentalOnlyPeak},
                    LevelCase{44100, 72, 0.25f, FundamentalOnlyPeak},
                    LevelCase{44100, 55, 0.25f, FundamentalOnlyPeak}));

class AliasingTest : public testing::TestWithParam<RateAndDivisor> {};

// The full sweep is in bench/synth_quality; this guards a few fundamentals.
TEST_P(AliasingTest, NonHarmonicComponentsStayFarBelowTheFundamental) {
  const RateAndDivisor& c = GetParam();
  SquareSynth synth(c.rate);
  synth.SetDivisor(c.divisor);
  Render(synth, SquareSynth::SettleFrames);
  const std::vector<float> out = Render(synth, 1 << 16);
  const AliasReport report =
      AliasMeter(out.size())
          .Measure(std::vector<double>(out.begin(), out.end()), c.rate,
                   DivisorHz(c.divisor));
  // 100 dB is an amplitude ratio of 100000 to 1.
  EXPECT_GE(report.suppressionDb, 100.0) << "at " << report.worstHz << " Hz";
}

// At 44100 Hz divisor 271 gives about 4403 Hz. Unfiltered, its seventh harmonic at 30820 Hz would
// fold to 13280 Hz, which is no multiple of the tone and so would show up as aliasing.
INSTANTIATE_TEST_SUITE_P(Fundamentals, AliasingTest,
                         testing::Values(RateAndDivisor{44100, 2712},
                                         RateAndDivisor{44100, 271},
                                         RateAndDivisor{48000, 239},
                                         RateAndDivisor{48000, 11932}));

}  // namespace
}  // namespace synth
