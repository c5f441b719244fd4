// The tone of a render: the project's band-limited square synth as the
// render's ToneSource, shared by tonescript-render and the web studio so
// that both make the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/render_session.h"
#include "synth/square_synth.h"

namespace render {

class SquareSource : public ToneSource {
 public:
  explicit SquareSource(double rate) : synth_(rate) {}
  void SetDivisor(uint16_t divisor) override { synth_.SetDivisor(divisor); }
  void Render(float* out, std::size_t frames) override {
    synth_.Render(out, frames);
  }
  std::size_t LatencyFrames() const override {
    return synth::SquareSynth::LatencyFrames;
  }

 private:
  synth::SquareSynth synth_;
};

}  // namespace render
