#include "platform/windows/late_stop.h"

#include "live/time_units.h"
#include "platform/windows/audio/sound_card.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/stop_file.h"

namespace windows {

namespace {

// A late look silences the sound this long after it at the soonest: the
// device's next period.
constexpr int64_t SilenceAfterLook = 10 * live::NanosecondsPerMillisecond;

}  // namespace

int64_t LateStopLook(int64_t start, int64_t deadline) {
  int64_t lag = SoundCardLag();
  if (lag <= 0 || start + lag + SilenceAfterLook >= deadline) return 0;
  return start + lag;
}

void LookForLateStop(int64_t start) {
  TakeConsoleKeys();
  if (StopFileThere() || EscapeQueuedFirst()) SilenceSoundCardFrom(start);
}

}  // namespace windows
