// Measures how far a periodic tone's non-harmonic components stay below
// its fundamental: the figure that tells aliasing apart from the tone.
//
// The signal is weighted by a Kaiser window (beta 20, so the window's own
// leakage stays below about -170 dB) and transformed; the fundamental's
// level is compared with the strongest bin in the audible band that is not
// near a multiple of the fundamental.
#pragma once

#include <cstddef>
#include <vector>

namespace synth {

struct AliasReport {
  // Fundamental level minus the strongest non-harmonic component, in dB.
  double suppressionDb;
  // Where that strongest non-harmonic component lies, in Hz.
  double worstHz;
};

struct AliasBand {
  double lowHz = 20.0;
  double highHz = 20000.0;
};

class AliasMeter {
 public:
  // Measures blocks of `frames` samples (a power of two is fastest).
  explicit AliasMeter(std::size_t frames);

  // `samples` must hold the meter's frame count.
  AliasReport Measure(const std::vector<double>& samples, double sampleRate,
                      double fundamentalHz, AliasBand band = {}) const;

 private:
  std::vector<double> MagnitudeSpectrum(
      const std::vector<double>& samples) const;

  std::vector<double> window_;
};

}  // namespace synth
