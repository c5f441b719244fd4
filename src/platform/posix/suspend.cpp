#include "platform/posix/suspend.h"

#include "platform/posix/signals.h"
#include "platform/posix/speaker_output.h"
#include "platform/posix/terminal.h"

namespace posix {

void SuspendProcess(int number) {
  LeaveKeyMode();
  SilenceSpeakerForSuspend();
  StopWithSignal(number);
  // The shell may have moved the player to the background (bg) or changed
  // the terminal meanwhile; RefreshKeyMode looks again.
  RefreshKeyMode();
  ResumeSpeakerAfterSuspend();
}

}  // namespace posix
