/*
 * Keeps the samples of simulated streams at the times they sound, and measures the tones in them.
 * Streams go in one after another, in the order they sound, since a sample no later than the last
 * one kept is dropped. The search for tones then cuts that record at silences, time gaps and
 * stream changes, and takes pitch and steadiness from the zero crossings within each piece. A
 * tone's length is corrected by a tail measured once on the real synth.
 */
#include "live/sim_recording.h"

#include <algorithm>
#include <cmath>

#include "live/sound_engine.h"
#include "synth/square_synth.h"

namespace live::sim {

namespace {

constexpr float Sounding = 1e-3f;
// A flat part of the square: the side of the wave a sample is on.
constexpr float Flat = 0.15f;
constexpr double SamplePeriod = 1e9 / SoundEngine::SampleRate;
// A silence this long ends a tone.
constexpr std::size_t Gap = SoundEngine::SampleRate / 1000;

template <typename Value>
double Median(std::vector<Value> values) {
  // `values` must not be empty. For an even count this gives the upper of the two middle values:
  // of 4, the third smallest.
  std::nth_element(values.begin(), values.begin() + values.size() / 2,
                   values.end());
  return values[values.size() / 2];
}

// The half cycles' zero crossings, in samples from `first`.
std::vector<double> Crossings(const std::vector<float>& values) {
  std::vector<double> crossings;
  int side = 0;
  std::size_t lastFlat = 0;
  for (std::size_t index = 0; index < values.size(); ++index) {
    float value = values[index];
    if (std::fabs(value) < Flat) continue;
    int now = value > 0 ? 1 : -1;
    // A crossing counts only between flat parts on opposite sides, so ripple near zero adds none.
    // It is placed on a straight line between the two samples around it: 0.1 at sample 7 and -0.3
    // at 8 give 7.25.
    if (side != 0 && now != side) {
      for (std::size_t at = lastFlat; at < index; ++at) {
        float a = values[at], b = values[at + 1];
        if ((a < 0) != (b < 0)) {
          crossings.push_back(static_cast<double>(at) + a / (a - b));
          break;
        }
      }
    }
    side = now;
    lastFlat = index;
  }
  return crossings;
}

}  // namespace

double Tone::Length() const { return end - start - ToneTail() * SamplePeriod; }

void Recording::Add(const std::vector<float>& samples,
                    const std::function<double(int64_t)>& soundTime) {
  double last = heard_.empty() ? -1e300 : heard_.back().time;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    double time = soundTime(static_cast<int64_t>(index));
    // What sounds after a sample, from an earlier moment on, cuts it off.
    if (std::isnan(time) || time <= last) continue;
    heard_.push_back({time, samples[index], streams_});
    last = time;
  }
  ++streams_;
}

std::vector<Tone> Recording::Tones() const {
  std::vector<Tone> tones;
  std::size_t index = 0;
  while (index < heard_.size()) {
    if (std::fabs(heard_[index].value) <= Sounding) {
      ++index;
      continue;
    }
    std::size_t first = index, last = index, quiet = 0;
    std::vector<float> values;
    for (; index < heard_.size(); ++index) {
      const Sample& sample = heard_[index];
      // Neighbouring samples lie about one period apart; a single missing one makes that two,
      // which passes the 1.5 and ends the tone.
      if (index > first &&
          (sample.stream != heard_[first].stream ||
           sample.time - heard_[index - 1].time > 1.5 * SamplePeriod)) {
        break;
      }
      values.push_back(sample.value);
      if (std::fabs(sample.value) > Sounding) {
        last = index;
        quiet = 0;
      } else if (++quiet >= Gap) {
        break;
      }
    }
    values.resize(last - first + 1);
    Tone tone;
    tone.start = heard_[first].time;
    tone.end = heard_[last].time;
    std::vector<double> crossings = Crossings(values);
    std::vector<double> halves;
    for (std::size_t at = 1; at < crossings.size(); ++at) {
      halves.push_back(crossings[at] - crossings[at - 1]);
    }
    tone.halfCycles = halves.size();
    if (!halves.empty()) {
      double median = Median(halves);
      tone.halfCycle = median;
      for (double half : halves) {
        tone.unevenness = std::max(tone.unevenness, std::fabs(half - median));
      }
    }
    tones.push_back(tone);
    // The quiet samples after the tone are passed over by the search above. `last` is never before
    // `first`, so each round moves on.
    index = last + 1;
  }
  return tones;
}

double Recording::LastSound() const {
  for (std::size_t index = heard_.size(); index-- > 0;) {
    if (heard_[index].value != 0.0f) return heard_[index].time;
  }
  return 0.0;
}

double ToneTail() {
  static const double tail = [] {
    synth::SquareSynth synth(SoundEngine::SampleRate);
    constexpr std::size_t Before = 480, Line = 4800;
    std::vector<float> out(Before + Line + 960);
    synth.Render(out.data(), Before);
    synth.SetDivisor(2711);
    synth.Render(out.data() + Before, Line);
    synth.SetDivisor(0);
    synth.Render(out.data() + Before + Line, 960);
    // Measured with the same threshold as in Tones, so that the two agree. If the tone sounded
    // from sample 480 to 5300, the tail would be 5300 - 480 - 4800 = 20.
    std::size_t first = out.size(), last = 0;
    for (std::size_t index = 0; index < out.size(); ++index) {
      if (std::fabs(out[index]) <= Sounding) continue;
      first = std::min(first, index);
      last = index;
    }
    return static_cast<double>(last - first) - static_cast<double>(Line);
  }();
  return tail;
}

}  // namespace live::sim
