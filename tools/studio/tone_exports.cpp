// The audio worklet's synth: the project's square-wave synth alone, as a
// WebAssembly module without JavaScript glue, which the worklet
// instantiates itself.
#include <new>

#include "synth/square_synth.h"

namespace {

// One render quantum and more: the worklet renders up to this many frames
// per call.
constexpr std::size_t BufferFrames = 1024;

alignas(synth::SquareSynth) unsigned char storage[sizeof(synth::SquareSynth)];
synth::SquareSynth* tone = nullptr;
float buffer[BufferFrames];

}  // namespace

extern "C" {

__attribute__((export_name("tone_start"))) void tone_start(double rate) {
  if (tone != nullptr) tone->~SquareSynth();
  tone = new (storage) synth::SquareSynth(rate);
}

__attribute__((export_name("tone_set_divisor"))) void tone_set_divisor(
    int divisor) {
  tone->SetDivisor(static_cast<uint16_t>(divisor));
}

// Renders `frames` (at most tone_buffer_frames()) into tone_buffer().
__attribute__((export_name("tone_render"))) void tone_render(int frames) {
  tone->Render(buffer, static_cast<std::size_t>(frames));
}

__attribute__((export_name("tone_buffer"))) float* tone_buffer() {
  return buffer;
}

__attribute__((export_name("tone_buffer_frames"))) int tone_buffer_frames() {
  return static_cast<int>(BufferFrames);
}

__attribute__((export_name("tone_latency_frames"))) int tone_latency_frames() {
  return static_cast<int>(synth::SquareSynth::LatencyFrames);
}

}  // extern "C"
