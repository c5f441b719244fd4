#include "platform/fake/fake_state.h"
#include "platform/keyboard.h"

using fake::TheWorld;

bool PlatformKeyAvailable() { return !TheWorld().Keys.empty(); }

KeyEntry PlatformReadKey() {
  fake::World& w = TheWorld();
  // The player reads only after KeyAvailable; an empty queue here would be
  // a wait for ever on a PC, so make it a visible fault instead.
  if (w.Keys.empty()) return KeyEntry{'?', 0xFF};
  KeyEntry entry = w.Keys.front();
  w.Keys.pop_front();
  return entry;
}

void PlatformInstallKeyboard() {}
void PlatformRestoreKeyboard() {}
