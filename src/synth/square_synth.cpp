#include "synth/square_synth.h"

#include "sound/pitch.h"

namespace synth {

SquareSynth::SquareSynth(double sampleRate, float amplitude)
    : residual_(StepResidual::Get()),
      sampleRate_(sampleRate),
      amplitude_(amplitude) {}

void SquareSynth::SetDivisor(uint16_t divisor) {
  // Two edges per cycle; a fundamental at or above the Nyquist frequency
  // would need at least one edge per frame.  (Also rejects a sample rate
  // that is not positive.)
  const double halfCyclesPerFrame = 2.0 * DivisorHz(divisor) / sampleRate_;
  if (!(halfCyclesPerFrame > 0.0 && halfCyclesPerFrame < 1.0)) {
    Stop();
  } else if (level_ == 0.0) {
    StartTone(halfCyclesPerFrame);
  } else {
    // Same place in the half cycle, new rate: the phase carries on.
    halfCyclesPerFrame_ = halfCyclesPerFrame;
  }
}

// A tone out of silence begins its cycle, rising, at the next frame
// boundary of the oscillator.
void SquareSynth::StartTone(double halfCyclesPerFrame) {
  halfCyclesPerFrame_ = halfCyclesPerFrame;
  halfCyclePosition_ = 0.0;
  level_ = amplitude_;
  AddStep(nextFrame_ + LatencyFrames, 0.0, level_);
}

void SquareSynth::Stop() {
  if (level_ == 0.0) return;
  AddStep(nextFrame_ + LatencyFrames, 0.0, -level_);
  level_ = 0.0;
}

void SquareSynth::Render(float* out, std::size_t frames) {
  for (std::size_t i = 0; i < frames; ++i) {
    AdvanceOscillator();
    double& sample = At(nextFrame_++);
    out[i] = static_cast<float>(sample);
    sample = 0.0;
  }
}

// The oscillator covers [edgeFrame, edgeFrame + 1) and writes the level
// after it into frame edgeFrame + 1.  Fewer than one edge falls in a frame
// because the fundamental is below the Nyquist frequency.
void SquareSynth::AdvanceOscillator() {
  const std::uint64_t edgeFrame = nextFrame_ + LatencyFrames;
  if (level_ != 0.0) {
    double end = halfCyclePosition_ + halfCyclesPerFrame_;
    if (end > 1.0) {
      const double frac = (1.0 - halfCyclePosition_) / halfCyclesPerFrame_;
      AddStep(edgeFrame, frac, -2.0 * level_);
      level_ = -level_;
      end -= 1.0;
    }
    halfCyclePosition_ = end;
  }
  At(edgeFrame + 1) += level_;
}

void SquareSynth::AddStep(std::uint64_t edgeFrame, double frac, double step) {
  const std::uint64_t first = edgeFrame + 1 - StepResidual::HalfTaps;
  residual_.Add(frac, step,
                [&](int tap) -> double& { return At(first + tap); });
}

}  // namespace synth
