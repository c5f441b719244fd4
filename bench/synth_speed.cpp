// Render speed of the square synth in the live output's buffer size,
// against the floor of writing the same buffer with silence.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "synth/square_synth.h"

namespace {

constexpr std::size_t BufferFrames = 256;
constexpr double Rate = 48000.0;

void BM_WriteSilence(benchmark::State& state) {
  std::vector<float> buffer(BufferFrames);
  for (auto _ : state) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * BufferFrames);
}
BENCHMARK(BM_WriteSilence);

// Arg: the divisor.  More edges per buffer cost more.
void BM_RenderTone(benchmark::State& state) {
  synth::SquareSynth synth(Rate);
  synth.SetDivisor(static_cast<uint16_t>(state.range(0)));
  std::vector<float> buffer(BufferFrames);
  for (auto _ : state) {
    synth.Render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * BufferFrames);
}
BENCHMARK(BM_RenderTone)
    ->Arg(0)      // silence
    ->Arg(62799)  // 19 Hz
    ->Arg(2712)   // 440 Hz
    ->Arg(239)    // 4992 Hz
    ->Arg(50);    // 23863 Hz, an edge almost every frame

// A new pitch before every buffer, as a fast script would do.
void BM_RenderWithPitchChanges(benchmark::State& state) {
  synth::SquareSynth synth(Rate);
  std::vector<float> buffer(BufferFrames);
  uint16_t divisor = 1000;
  for (auto _ : state) {
    synth.SetDivisor(divisor);
    divisor = divisor == 1000 ? 1500 : 1000;
    synth.Render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * BufferFrames);
}
BENCHMARK(BM_RenderWithPitchChanges);

}  // namespace
