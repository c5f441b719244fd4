// One way of reaching a sound card, as the output table lists it
// (output_table.h).  The output's thread (sound_card.h) opens, watches and
// closes it; nothing above the table knows which output it is.
#pragma once

#include <cstdint>

#include "live/sound_engine.h"

namespace posix {

// What every output feeds: the live engine, shared with other systems.
using live::SoundEngine;

struct SoundOutput {
  // How the line said when nothing can sound names it ("the sound server").
  const char* Name;
  // Starts the engine's stream on the output; false when it cannot (no
  // library, no server, no device).  Gives up after `timeout` ns where the
  // output may hang.  Runs on the output's thread.
  bool (*Open)(SoundEngine* engine, int64_t timeout);
  // False once the output has gone (the server quit, the device failed).
  bool (*Works)();
  // How long a sample takes from the engine to the card, in ns.
  int64_t (*Latency)();
  void (*Close)();
  // How long after its moment a change is past taking back: it sounds, on
  // an output that cannot take back what it has written (its lead and its
  // latency), or the server has taken it from the queue it rewrites (its
  // lead less what its sink renders ahead).  The stop requests are looked
  // for again then (late_stop.h).  nullptr where that does not matter (the
  // test output).
  int64_t (*Lag)();
  // How long the output still needs, after the last edge sounds by the
  // engine's clock, before the stream may close without cutting it: what
  // a server takes beyond its figures and drops when the stream goes.
  // nullptr where nothing.
  int64_t (*Tail)();
};

}  // namespace posix
