// Band-limited square-wave synthesis of the PC speaker's tone.
//
// Shared by the live output and the WAV renderer.  The tone is an ideal
// square wave at 1,193,181 / divisor Hz; every edge is band-limited, so no
// component above the Nyquist frequency folds back into the audible band.
#pragma once

#include <cstddef>
#include <cstdint>

namespace synth {

// The input clock of the PC's programmable interval timer, in Hz.
constexpr double TimerClockHz = 1193181.0;

// Peak level of the square's flat parts: -12 dBFS.  The band-limited edges
// overshoot by about 17 %, which stays well below full scale.
constexpr float DefaultAmplitude = 0.25f;

class SquareSynth {
 public:
  explicit SquareSynth(double sampleRate, float amplitude = DefaultAmplitude);

  // Sets the tone from the next rendered sample on.  0 means silence.  A
  // change of pitch continues the wave's phase: no gap, no click.  A
  // fundamental above the Nyquist frequency is silent.
  void SetDivisor(uint16_t divisor);

  // Appends `frames` mono samples to `out`.
  void Render(float* out, std::size_t frames);

  double SampleRate() const;
  // ... implementation-defined private state
};

}  // namespace synth
