// The correction that turns an instantaneous step into a band-limited one.
//
// A band-limited unit step is the running integral of a Kaiser-windowed sinc
// kernel.  Its difference from the ideal step (the "residual") is nonzero
// only within HalfTaps samples on either side of the step, so a square wave
// is band-limited by adding one scaled residual per edge to the naive wave.
// The residual is kept as piecewise cubic polynomials in the edge's
// fractional position, which keeps interpolation error far below the
// kernel's stopband.
#pragma once

#include <cstddef>

namespace synth {

class StepResidual {
 public:
  // Samples affected on each side of a step.
  static constexpr int HalfTaps = 32;
  static constexpr int Taps = 2 * HalfTaps;
  // Polynomial segments per sample of edge position.
  static constexpr int Segments = 64;
  // Kernel cutoff (-6 dB) as a fraction of the sample rate, and the Kaiser
  // window's shape.  The stopband begins at about 0.53 of the sample rate,
  // before anything above 44.1 kHz - 20 kHz could fold into the audible band.
  static constexpr double Cutoff = 0.46;
  static constexpr double KaiserBeta = 14.0;

  // The shared table, built on first use (not real-time safe the first
  // time: call it once before any audio thread runs).
  static const StepResidual& Get();

  // Adds step * residual to the Taps samples out[0..Taps-1] for a step at
  // time HalfTaps - 1 + frac relative to out[0], frac in [0, 1].  The naive
  // wave is taken to change after the step, so out[HalfTaps - 1] still holds
  // the old level and out[HalfTaps] the new one.
  template <typename Out>
  void Add(double frac, double step, Out&& out) const {
    double u;
    const double* c = Segment(frac, &u);
    for (int tap = 0; tap < Taps; ++tap, c += 4) {
      out(tap) += step * Cubic(c, u);
    }
  }

  // The residual at offset tau (in samples, -HalfTaps..HalfTaps) from the
  // step, evaluated through the table.  For tests and analysis.
  double At(double tau) const;

 private:
  StepResidual();

  // The coefficients of all taps for the segment holding frac, and the
  // position u in [0, 1] within it.
  const double* Segment(double frac, double* u) const {
    const double scaled = frac * Segments;
    int segment = static_cast<int>(scaled);
    if (segment >= Segments) segment = Segments - 1;
    *u = scaled - segment;
    return coefficients_[segment][0];
  }
  static double Cubic(const double* c, double u) {
    return c[0] + u * (c[1] + u * (c[2] + u * c[3]));
  }

  // coefficients_[segment][tap] are the cubic's coefficients in the
  // position u within the segment.
  double coefficients_[Segments][Taps][4];
};

}  // namespace synth
