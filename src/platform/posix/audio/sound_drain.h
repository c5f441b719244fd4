// The wait for the last sound before the process ends, after the orderly
// stop (the speaker was silenced last): the last line plays out to its end.
#pragma once

#include "platform/posix/audio/output_thread.h"

namespace posix {

// Waits for the silence to reach the output, then for it to sound whole
// (the synth's last edge): on a stream that rewrites, until the time the
// engine placed it at; otherwise one buffer more and the output's latency.
// Every wait ends within half a second, and at once on a break signal; a
// stop signal (Ctrl-Z) that comes meanwhile stops the process as a job.
void DrainSound(const SoundEngine& engine, const OutputThread& output);

}  // namespace posix
