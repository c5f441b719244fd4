#include "synth/step_residual.h"

#include <gtest/gtest.h>

#include <cmath>

namespace synth {
namespace {

constexpr int N = StepResidual::HalfTaps;
const StepResidual& residual = StepResidual::Get();

// Anything left at the ends would add a small unfiltered step per edge.
TEST(StepResidualTest, VanishesAtBothEnds) {
  EXPECT_NEAR(residual.At(-N + 1e-9), 0.0, 1e-12);
  EXPECT_NEAR(residual.At(N - 1e-9), 0.0, 1e-12);
  EXPECT_EQ(residual.At(-N - 1.0), 0.0);
  EXPECT_EQ(residual.At(N + 1.0), 0.0);
}

// The band-limited step passes half way at the edge and is symmetric about
// it, so the residual is odd and jumps by the ideal step's -1 at zero.
TEST(StepResidualTest, IsOddWithTheIdealStepRemoved) {
  EXPECT_NEAR(residual.At(0.0), 0.5, 1e-12);
  EXPECT_NEAR(residual.At(1e-12), -0.5, 1e-9);
  for (double tau = 0.013; tau < N; tau += 0.37) {
    EXPECT_NEAR(residual.At(tau) + residual.At(-tau), 0.0, 1e-12)
        << "at " << tau;
  }
}

// Each tap and each polynomial segment must meet its neighbour: a seam
// would turn into distortion that depends on where the edge falls.
TEST(StepResidualTest, IsContinuousAcrossTapsAndSegments) {
  const double eps = 1e-10;
  for (int k = -N * StepResidual::Segments + 1; k < N * StepResidual::Segments;
       ++k) {
    const double tau = static_cast<double>(k) / StepResidual::Segments;
    if (k == 0) continue;
    ASSERT_NEAR(residual.At(tau - eps), residual.At(tau + eps), 1e-9)
        << "at " << tau;
  }
}

}  // namespace
}  // namespace synth
