// What the engine's test bench expects of what it heard: every line where
// it belongs in the sound, a fixed time after its moment.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "live/sim_player.h"
#include "live/sim_recording.h"

namespace live::sim {

// Where the sound paused or jumped (sound times, ns): the tone it cut
// ends there, the one it came back in starts by `to` (a card plays the
// rest of its buffer first).  A new stream's clock learns its card for
// `settling` ns after.
// After it the sound comes `shift` ns later than before (a move to a
// sink further from its card).
struct Gap {
  // None by default: every comparison with NaN is false.
  double from = std::nan(""), to = std::nan("");
  double settling = 0.0;
  double shift = 0.0;
};

// Each tone heard is one of the script's tone lines, in order, none left
// out but those the gap swallowed (matched by where it ends, `latency`
// after its line, give or take a few ms), and every line kept its length
// to `tolerance`: each tone, and the silence before it, unless the sound
// started or came back in it.  The tones of the first `settling` ns are
// only looked for.
void ExpectLinesInPlace(const SimPlayer& player, const std::vector<Tone>& tones,
                        double latency, double tolerance, Gap gap = {},
                        double settling = 0.0);

// A table's row named in its test's name: each row has its `name`.
struct RowName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// The pitch of a tone line's divisor, as half cycles in samples.
double HalfCycleOf(uint16_t divisor);

}  // namespace live::sim
