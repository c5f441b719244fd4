// Alias suppression of the square synth: for fundamentals across the
// script's range at 44.1 and 48 kHz, the fundamental's level minus the
// strongest non-harmonic component in 20 Hz..20 kHz, for the float output
// and after quantising it to 16 bits.  A finer sweep finds the worst case.
//
// Usage: synth_quality [log2 FFT size, default 18] [sweep points, default 300]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "sound/pitch.h"
#include "synth/alias_meter.h"
#include "synth/square_synth.h"

namespace {

using synth::AliasMeter;
using synth::AliasReport;
using synth::SquareSynth;

constexpr double Rates[] = {44100.0, 48000.0};
constexpr double TableHz[] = {19,   50,   100,  220,  440,
                              1000, 2000, 3000, 4400, 5000};
constexpr double LowestHz = 19.0, HighestHz = 5000.0;
constexpr double Pi = 3.14159265358979323846;

struct Result {
  uint16_t divisor;
  AliasReport asFloat, as16Bit;
};

uint16_t DivisorFor(double hz) {
  return static_cast<uint16_t>(std::ceil(TimerClockHz / hz - 0.5));
}

std::vector<float> RenderTone(double rate, uint16_t divisor,
                              std::size_t frames) {
  SquareSynth synth(rate);
  synth.SetDivisor(divisor);
  std::vector<float> out(SquareSynth::SettleFrames);
  synth.Render(out.data(), out.size());  // past the start
  out.resize(frames);
  synth.Render(out.data(), out.size());
  return out;
}

std::vector<double> Quantised16(const std::vector<float>& samples) {
  std::vector<double> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(), [](float s) {
    return std::clamp(std::lrint(s * 32767.0), -32768L, 32767L) / 32767.0;
  });
  return out;
}

Result Measure(const AliasMeter& meter, std::size_t frames, double rate,
               uint16_t divisor) {
  const std::vector<float> tone = RenderTone(rate, divisor, frames);
  const std::vector<double> asDouble(tone.begin(), tone.end());
  return {divisor, meter.Measure(asDouble, rate, DivisorHz(divisor)),
          meter.Measure(Quantised16(tone), rate, DivisorHz(divisor))};
}

void PrintHeader() {
  std::printf("%7s %8s %7s %10s | %9s %9s | %9s %9s\n", "rate", "target",
              "divisor", "actual Hz", "float dB", "worst Hz", "16-bit dB",
              "worst Hz");
}

void PrintRow(double rate, const char* target, const Result& r) {
  std::printf("%7.0f %8s %7u %10.3f | %9.1f %9.1f | %9.1f %9.1f\n", rate,
              target, r.divisor, DivisorHz(r.divisor), r.asFloat.suppressionDb,
              r.asFloat.worstHz, r.as16Bit.suppressionDb, r.as16Bit.worstHz);
}

// Divisors spaced evenly in log pitch over the whole range, both ends in,
// plus every divisor from 2 kHz up, where the strongest aliases come from
// the lowest harmonics.
std::set<uint16_t> SweepDivisors(int points) {
  std::set<uint16_t> divisors;
  for (int i = 0; i < points; ++i) {
    const double hz =
        LowestHz * std::pow(HighestHz / LowestHz, i / (points - 1.0));
    divisors.insert(DivisorFor(hz));
  }
  for (uint16_t d = DivisorFor(HighestHz); d <= DivisorFor(2000.0); ++d) {
    divisors.insert(d);
  }
  return divisors;
}

// What the meter reads on a pure double-precision sine: its own floor.
void PrintMeterFloor(const AliasMeter& meter, std::size_t frames) {
  for (double hz : {440.0, 4992.0}) {
    std::vector<double> sine(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      sine[i] = 0.3 * std::sin(2 * Pi * hz * i / 48000.0);
    }
    std::printf("meter floor (pure sine %.0f Hz at 48 kHz): %.1f dB\n", hz,
                meter.Measure(sine, 48000.0, hz).suppressionDb);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int log2Frames = argc > 1 ? std::atoi(argv[1]) : 18;
  const int sweepPoints = argc > 2 ? std::atoi(argv[2]) : 300;
  if (log2Frames < 12 || log2Frames > 24 || sweepPoints < 2) {
    std::fprintf(stderr, "usage: %s [log2 FFT size 12..24] [points >= 2]\n",
                 argv[0]);
    return 2;
  }
  const std::size_t frames = std::size_t{1} << log2Frames;
  const AliasMeter meter(frames);
  std::printf(
      "Alias suppression: fundamental minus strongest non-harmonic "
      "in 20 Hz..20 kHz\n(Kaiser beta 20, %zu-point FFT; 16-bit: "
      "rounded, no dither)\n\n",
      frames);
  PrintMeterFloor(meter, frames);
  std::printf("\n");
  PrintHeader();

  for (double rate : Rates) {
    Result worstFloat{0, {INFINITY, 0}, {INFINITY, 0}};
    Result worst16 = worstFloat;
    const auto keepWorst = [&](const Result& r) {
      if (r.asFloat.suppressionDb < worstFloat.asFloat.suppressionDb) {
        worstFloat = r;
      }
      if (r.as16Bit.suppressionDb < worst16.as16Bit.suppressionDb) {
        worst16 = r;
      }
    };
    for (double hz : TableHz) {
      char target[16];
      std::snprintf(target, sizeof target, "%.0f", hz);
      const Result r = Measure(meter, frames, rate, DivisorFor(hz));
      keepWorst(r);
      PrintRow(rate, target, r);
    }
    const std::set<uint16_t> sweep = SweepDivisors(sweepPoints);
    for (uint16_t divisor : sweep) {
      keepWorst(Measure(meter, frames, rate, divisor));
    }
    PrintRow(rate, "worst fl", worstFloat);
    PrintRow(rate, "worst 16", worst16);
    std::printf(
        "  (worst of the table and %zu more fundamentals, %.0f to "
        "%.0f Hz)\n\n",
        sweep.size(), LowestHz, HighestHz);
  }
  return 0;
}
