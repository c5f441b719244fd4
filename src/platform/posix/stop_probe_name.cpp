#include "platform/posix/stop_probe_name.h"

#include <cstring>

namespace posix {

namespace {

// The name as the probe was given it (a short string of the core).
char probed[256];

}  // namespace

void NoteStopProbe(const char* name) {
  if (std::strncmp(probed, name, sizeof probed) == 0) return;
  std::strncpy(probed, name, sizeof probed - 1);
  probed[sizeof probed - 1] = '\0';
}

const char* StopProbeName() { return probed; }

}  // namespace posix
