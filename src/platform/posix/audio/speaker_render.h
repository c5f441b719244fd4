// One audio buffer: the synth's samples with every due tone change applied
// at its sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/posix/audio/event_placer.h"

namespace posix {

// `Ring` is a SpeakerEventRing; `Synth` has SetDivisor(uint16_t) and
// Render(float*, size_t), as synth::SquareSynth.  Takes the events that fall
// within this buffer from `events` and leaves the later ones.
template <typename Ring, typename Synth>
void RenderSpeakerBuffer(Ring& events, EventPlacer& placer, Synth& synth,
                         int64_t now, float* out, std::size_t frames) {
  placer.BeginBuffer(now, frames);
  std::size_t done = 0;
  int64_t time;
  while (events.PeekTime(&time)) {
    std::optional<std::size_t> offset = placer.Place(time);
    if (!offset) break;
    synth.Render(out + done, *offset - done);
    done = *offset;
    synth.SetDivisor(events.Pop());
  }
  synth.Render(out + done, frames - done);
  placer.EndBuffer();
}

}  // namespace posix
