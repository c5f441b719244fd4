#include "sound/duration.h"

uint16_t CommandDuration(int32_t count) {
  // Unsigned arithmetic wraps the way the 32-bit product does, without the
  // undefined behaviour of a signed overflow.
  return static_cast<uint16_t>(static_cast<uint32_t>(count) * 10u);
}
