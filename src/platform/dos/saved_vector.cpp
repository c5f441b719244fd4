/*
 * Swaps interrupt vectors, keeping each old one in the caller's record for the restore.
 */
#include "platform/dos/saved_vector.h"

namespace dos {

void InstallHandler(SavedVector* vector, uint8_t number, void (*entry)()) {
  vector->Number = number;
  vector->Previous = GetInterruptVector(number);
  // Set before the vector changes, so an end straight afterwards still restores it.
  vector->Saved = true;
  SetInterruptVector(number, FarPointer{OffsetOf(entry), ProgramSegment()});
}

void RestoreHandler(SavedVector* vector) {
  if (!vector->Saved) return;
  SetInterruptVector(vector->Number, vector->Previous);
}

}  // namespace dos
