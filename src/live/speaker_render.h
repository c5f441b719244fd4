// One audio buffer: the synth's samples with every due tone change applied
// at its sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "live/event_placer.h"

namespace live {

// Renders the placer's current window (a buffer or a rewrite) into `out`:
// `render(offset, count)` renders `count` samples from `offset` on, and
// `synth.SetDivisor` takes each change at its sample.  Takes the events
// that fall within the window from `events` and leaves the later ones.
template <typename Ring, typename Synth, typename Render>
void RenderSpeakerWindow(Ring& events, EventPlacer& placer, Synth& synth,
                         std::size_t frames, Render render) {
  std::size_t done = 0;
  int64_t time;
  while (events.PeekTime(&time)) {
    std::optional<std::size_t> offset = placer.Place(time);
    if (!offset) break;
    render(done, *offset - done);
    done = *offset;
    synth.SetDivisor(events.Pop());
  }
  render(done, frames - done);
}

}  // namespace live
