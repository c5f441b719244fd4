/*
 * Finds the strongest part of a tone's spectrum that is not one of its harmonics. The constructor
 * fixes the block length by building the window; Measure weights the samples with it, transforms
 * them, takes the peak around the fundamental and scans the band for the largest bin away from its
 * multiples. Both levels come from the same spectrum, so the scaling of window and transform
 * cancels in their ratio.
 */
#include "synth/alias_meter.h"

#include <fftw3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>

namespace synth {
namespace {

constexpr double KaiserBeta = 20.0;
// Bins on each side of a harmonic that belong to it: the beta-20 window's
// main lobe is about 6.4 bins wide on each side; the rest is margin for its
// first sidelobes.
constexpr double HarmonicGuardBins = 12.0;

// Needs at least two points, because n - 1 is a divisor. x runs from -1 to 1, so the weights rise
// from nearly 0 at the ends to about 1 in the middle.
std::vector<double> KaiserWindow(std::size_t n) {
  std::vector<double> window(n);
  const double norm = std::cyl_bessel_i(0.0, KaiserBeta);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2.0 * i / (n - 1) - 1.0;
    window[i] =
        std::cyl_bessel_i(0.0, KaiserBeta * std::sqrt(1.0 - x * x)) / norm;
  }
  return window;
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace

AliasMeter::AliasMeter(std::size_t frames) : window_(KaiserWindow(frames)) {}

// Magnitudes of bins 0..n/2 of the windowed samples.
std::vector<double> AliasMeter::MagnitudeSpectrum(
    const std::vector<double>& samples) const {
  const std::size_t n = window_.size();
  std::vector<double> weighted(n);
  // Runs to the end of `samples`, which therefore must not be longer than the window.
  std::transform(samples.begin(), samples.end(), window_.begin(),
                 weighted.begin(), [](double s, double w) { return s * w; });
  std::vector<std::complex<double>> bins(n / 2 + 1);
  // FFTW_ESTIMATE plans without trial runs, so the samples already in `weighted` survive the
  // planning.
  fftw_plan plan = fftw_plan_dft_r2c_1d(
      static_cast<int>(n), weighted.data(),
      reinterpret_cast<fftw_complex*>(bins.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  std::vector<double> magnitude(bins.size());
  std::transform(bins.begin(), bins.end(), magnitude.begin(),
                 [](std::complex<double> c) { return std::abs(c); });
  return magnitude;
}

AliasReport AliasMeter::Measure(const std::vector<double>& samples,
                                double sampleRate, double fundamentalHz,
                                AliasBand band) const {
  assert(samples.size() == window_.size());
  const std::vector<double> magnitude = MagnitudeSpectrum(samples);
  const double binHz = sampleRate / samples.size();
  // Rounds down and clamps to the spectrum. At 48,000 Hz and 65,536 frames a bin is about 0.732 Hz
  // wide, so 20 Hz falls in bin 27.
  const auto bin = [&](double hz) {
    return std::min(magnitude.size() - 1,
                    static_cast<std::size_t>(std::max(0.0, hz / binHz)));
  };

  double fundamental = 0.0;
  // The fundamental may lie between two bins, so its level is the peak within two bins on each
  // side.
  for (std::size_t b = bin(fundamentalHz - 2 * binHz);
       b <= bin(fundamentalHz + 2 * binHz); ++b) {
    fundamental = std::max(fundamental, magnitude[b]);
  }

  const double harmonicBins = fundamentalHz / binHz;
  double worst = 0.0;
  std::size_t worstBin = 0;
  for (std::size_t b = bin(band.lowHz); b <= bin(band.highHz); ++b) {
    // k numbers the nearest harmonic, and k >= 1 keeps bins near 0 Hz from passing as one. With
    // harmonics 1,365.7 bins apart, bin 2,731 is half a bin from the second and is skipped, while
    // bin 2,071 is 660 bins away from it and counts.
    const double k = std::round(b / harmonicBins);
    const bool nearHarmonic =
        k >= 1 && std::abs(b - k * harmonicBins) <= HarmonicGuardBins;
    if (!nearHarmonic && magnitude[b] > worst) {
      worst = magnitude[b];
      worstBin = b;
    }
  }
  // No counted bin holds anything, so the suppression is infinite; the division below would be by
  // zero.
  if (worst == 0.0) return {INFINITY, 0.0};
  return {Db(fundamental / worst), worstBin * binHz};
}

}  // namespace synth
