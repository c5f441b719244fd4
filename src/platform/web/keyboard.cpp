// The web keyboard.  The stop request (Stop, ESC) is pressed at a sample of
// the audio, which the core has already played past: the audio worklet
// acts on it at the first keyboard poll at or after that sample, exactly
// where the player would have seen the key.  The core itself is only told
// where it polls.
#include "platform/keyboard.h"

#include <cstdlib>

#include "platform/web/run_host.h"

bool PlatformKeyAvailable() {
  web::Host().KeyboardPolled();
  return false;
}

// The core reads a key only when one is available, which never happens.
KeyEntry PlatformReadKey() { std::abort(); }

void PlatformInstallKeyboard() {}

void PlatformRestoreKeyboard() {}
