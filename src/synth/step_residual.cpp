#include "synth/step_residual.h"

#include <cmath>
#include <vector>

namespace synth {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int N = StepResidual::HalfTaps;
constexpr int P = StepResidual::Segments;
// Grid points tau_m = -N + m / P, m = 0..GridPoints-1, span the kernel.
constexpr int GridPoints = 2 * N * P + 1;

// The modified Bessel function of the first kind, order 0, by its power
// series, which converges fast for the window's arguments (0 to KaiserBeta)
// and is many times quicker than std::cyl_bessel_i: the table is built
// while the player starts, before its first sound.  The same series runs in
// every build (the browser's too), so every build makes the same samples.
double BesselI0(double x) {
  const double quarter = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= quarter / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// The unnormalised kernel: a windowed sinc, zero outside |tau| <= N.
double Kernel(double tau) {
  static const double windowPeak = BesselI0(StepResidual::KaiserBeta);
  const double x = tau / N;
  if (x < -1.0 || x > 1.0) return 0.0;
  const double arg = 2.0 * Pi * StepResidual::Cutoff * tau;
  const double sinc = tau == 0.0 ? 1.0 : std::sin(arg) / arg;
  const double window =
      BesselI0(StepResidual::KaiserBeta * std::sqrt(1 - x * x)) / windowPeak;
  return 2.0 * StepResidual::Cutoff * sinc * window;
}

double GridTau(int m) { return -N + static_cast<double>(m) / P; }

// Integral of the kernel over [a, b] by 8-point Gauss-Legendre quadrature,
// exact to rounding for a sub-interval as short as 1/P.
double IntegrateKernel(double a, double b) {
  static const double nodes[4] = {0.1834346424956498, 0.5255324099163290,
                                  0.7966664774136267, 0.9602898564975363};
  static const double weights[4] = {0.3626837833783620, 0.3137066458778873,
                                    0.2223810344533745, 0.1012285362903763};
  const double mid = (a + b) / 2, half = (b - a) / 2;
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    sum += weights[i] *
           (Kernel(mid - half * nodes[i]) + Kernel(mid + half * nodes[i]));
  }
  return sum * half;
}

// The band-limited unit step on the grid: 0 at tau = -N, exactly 1 at N;
// and the kernel's whole area, the running integral's end.
std::vector<double> BandLimitedStep(double* area) {
  std::vector<long double> running(GridPoints, 0.0L);
  for (int m = 1; m < GridPoints; ++m) {
    running[m] = running[m - 1] + IntegrateKernel(GridTau(m - 1), GridTau(m));
  }
  std::vector<double> step(GridPoints);
  for (int m = 0; m < GridPoints; ++m) {
    step[m] = static_cast<double>(running[m] / running[GridPoints - 1]);
  }
  *area = static_cast<double>(running[GridPoints - 1]);
  return step;
}

}  // namespace

const StepResidual& StepResidual::Get() {
  static const StepResidual table;
  return table;
}

// Tap t covers tau = (t - N + 1) - frac for frac in [0, 1]; segment s of it
// runs from grid point hi = (t + 1) * P - s down to hi - 1.  Each piece is
// the cubic Hermite interpolant of the residual and its derivative (the
// kernel itself) at those two points.
StepResidual::StepResidual() {
  double area = 0.0;
  const std::vector<double> step = BandLimitedStep(&area);
  for (int s = 0; s < P; ++s) {
    for (int t = 0; t < Taps; ++t) {
      const int hi = (t + 1) * P - s;
      const double ideal = t >= N ? 1.0 : 0.0;
      const double f0 = step[hi] - ideal;
      const double f1 = step[hi - 1] - ideal;
      // d/du of the residual: tau falls by 1/P over the segment.
      const double d0 = -Kernel(GridTau(hi)) / area / P;
      const double d1 = -Kernel(GridTau(hi - 1)) / area / P;
      double* c = coefficients_[s][t];
      c[0] = f0;
      c[1] = d0;
      c[2] = 3.0 * (f1 - f0) - 2.0 * d0 - d1;
      c[3] = 2.0 * (f0 - f1) + d0 + d1;
    }
  }
}

double StepResidual::At(double tau) const {
  if (!(tau > -N && tau < N)) return 0.0;
  const double above = std::ceil(tau);
  const int tap = static_cast<int>(above) + N - 1;
  double u;
  const double* c = Segment(above - tau, &u);
  return Cubic(c + 4 * tap, u);
}

}  // namespace synth
