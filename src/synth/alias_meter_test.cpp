/*
 * Feeds the meter a sine plus one extra tone of known frequency and level, and checks that it
 * reads both back, or leaves the tone out when it is a harmonic or outside the band.
 */
#include "synth/alias_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace synth {
namespace {

constexpr double Rate = 48000.0;
// About 1,365.7 bins, not a whole number, so the window's leakage takes part in the test.
constexpr double Fundamental = 1000.3;
constexpr double Pi = 3.14159265358979323846;

constexpr std::size_t Frames = 1 << 16;
const AliasMeter meter(Frames);

struct ExtraTone {
  double hz;
  double levelDb;  // relative to the fundamental
};

std::vector<double> ToneWith(ExtraTone extra) {
  std::vector<double> out(Frames);
  // Turns decibels into an amplitude factor: -60 dB gives 0.001. The common 0.3 drops out of the
  // meter's ratio.
  const double gain = std::pow(10.0, extra.levelDb / 20.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = 0.3 * (std::sin(2 * Pi * Fundamental * i / Rate) +
                    gain * std::sin(2 * Pi * extra.hz * i / Rate + 1.0));
  }
  return out;
}

class AliasMeterTest : public testing::TestWithParam<ExtraTone> {};

TEST_P(AliasMeterTest, ReadsTheLevelOfANonHarmonicTone) {
  const ExtraTone& extra = GetParam();
  const AliasReport report = meter.Measure(ToneWith(extra), Rate, Fundamental);
  // The meter gives the distance below the fundamental, so -60 dB reads as 60.
  EXPECT_NEAR(report.suppressionDb, -extra.levelDb, 0.5);
  EXPECT_NEAR(report.worstHz, extra.hz, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Tones, AliasMeterTest,
                         testing::Values(ExtraTone{1517.0, -60.0},
                                         ExtraTone{19123.4, -120.0},
                                         ExtraTone{25.0, -140.0}));

// If counted, these tones would read as 10 to 30 dB, so a figure above 150 shows that they were
// left out. The first two are harmonics inside the band; 21,000 and 10 Hz lie outside its default
// limits.
TEST(AliasMeterTest, IgnoresHarmonicsAndTheBandsEdges) {
  const ExtraTone ignored[] = {{3 * Fundamental, -10.0},
                               {19 * Fundamental, -30.0},
                               {21000.0, -20.0},
                               {10.0, -20.0}};
  for (const ExtraTone& extra : ignored) {
    EXPECT_GT(meter.Measure(ToneWith(extra), Rate, Fundamental).suppressionDb,
              150.0)
        << extra.hz << " Hz";
  }
}

}  // namespace
}  // namespace synth
