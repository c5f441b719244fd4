// An interrupt vector that the program replaces and puts back at its end.
#pragma once

#include <stdint.h>

#include "platform/dos/dos_call.h"

namespace dos {

struct SavedVector {
  uint8_t Number;
  bool Saved;
  FarPointer Previous;
};

// Saves the vector `number`, then points it at `entry` in the program.
void InstallHandler(SavedVector* vector, uint8_t number, void (*entry)());

// Puts the saved vector back.  Does nothing for one never saved: the program
// can end (through the break signal) while it is still installing them.
void RestoreHandler(SavedVector* vector);

}  // namespace dos
