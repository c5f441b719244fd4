// Band-limited square-wave synthesis of the PC speaker's tone.
//
// Shared by the live output and the WAV renderer.  The tone is an ideal
// square wave at 1,193,181 / divisor Hz; every edge is band-limited, so no
// component above the Nyquist frequency folds back into the audible band.
#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/step_residual.h"

namespace synth {

// Peak level of the square's flat parts: -12 dBFS.  The band-limited edges
// overshoot by about 18 %; a tone so high that only its fundamental passes
// peaks at 4 / pi of it (+27 %).  Both stay well below full scale.
constexpr float DefaultAmplitude = 0.25f;

// Render does not allocate, lock or block.  One thread (the audio
// callback) makes all calls on an instance; the first instance built also
// builds the shared step table, so build one before audio starts.
class SquareSynth {
 public:
  // A band-limited edge starts before its midpoint, so the output runs this
  // many frames behind the calls: a change made before rendering frame n
  // has its midpoint at frame n + LatencyFrames.
  static constexpr std::size_t LatencyFrames = StepResidual::HalfTaps - 1;
  // Frames after which a change has fully reached the output (e.g. the
  // tail to render after the final SetDivisor(0)).
  static constexpr std::size_t SettleFrames = StepResidual::Taps;

  explicit SquareSynth(double sampleRate, float amplitude = DefaultAmplitude);

  // Sets the tone from the next rendered sample on.  0 means silence.  A
  // change of pitch continues the wave's phase: no gap, no click.  A
  // fundamental above the Nyquist frequency is silent.
  void SetDivisor(uint16_t divisor);

  // Appends `frames` mono samples to `out`.
  void Render(float* out, std::size_t frames);

 private:
  // Holds every frame an edge can still reach: the next output frame and
  // the Taps - 1 after it.
  static constexpr std::size_t RingSize = StepResidual::Taps;
  static_assert((RingSize & (RingSize - 1)) == 0, "ring size: power of two");

  void StartTone(double halfCyclesPerFrame);
  void Stop();
  // Moves the oscillator one frame on and writes that frame's naive level.
  void AdvanceOscillator();
  // A step of `step` at oscillator time edgeFrame + frac.
  void AddStep(std::uint64_t edgeFrame, double frac, double step);
  double& At(std::uint64_t frame) { return ring_[frame & (RingSize - 1)]; }

  const StepResidual& residual_;
  double sampleRate_;
  double amplitude_;
  // The naive level of the square (+-amplitude_, or 0 when silent).
  double level_ = 0.0;
  // Fraction of the current half cycle elapsed at the oscillator's time,
  // and how much one frame adds to it.
  double halfCyclePosition_ = 0.0;
  double halfCyclesPerFrame_ = 0.0;
  // The next frame to output.  The oscillator is LatencyFrames ahead of it:
  // its naive levels are in the ring up to nextFrame_ + LatencyFrames.
  std::uint64_t nextFrame_ = 0;
  // Naive levels plus the residuals of every edge, per frame.
  double ring_[RingSize] = {};
};

}  // namespace synth
