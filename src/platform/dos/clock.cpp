// The wait on a PC: a busy loop, calibrated once against the BIOS clock
// tick.
#include "platform/clock.h"

#include "platform/dos/dos_call.h"

namespace {

enum : uint16_t {
  BiosDataSegment = 0x0040,
  // The low byte of the tick counter (the word at 0040:006Ch) changes at
  // every tick, about 18.2 times a second.
  TickCounterOffset = 0x006C,
  // The first byte of the BIOS data area: a byte that never changes while
  // the program runs.
  UnchangingByteOffset = 0x0000,
};
enum : uint32_t {
  // 55, not the tick's true 54.9 ms.
  MillisecondsPerTick = 55,
  MaxLoopsPerMillisecond = 0xFFFF,
  Unbounded = 0xFFFFFFFF,
};

uint16_t loopsPerMillisecond;

// The wait loop.  Counts `count` down while the byte at 0040:`offset` still
// holds `value`, and gives what is left of the count.  The calibration and
// every millisecond of a wait run these same instructions, so an iteration
// costs the same in both.
uint32_t CountWhileUnchanged(uint16_t offset, uint8_t value, uint32_t count) {
  asm volatile(
      "mov %[segment], %%fs\n\t"
      "jecxz 2f\n"
      "1:\n\t"
      "cmpb %[value], %%fs:(%[offset])\n\t"
      "jne 2f\n\t"
      "decl %[count]\n\t"
      "jnz 1b\n"
      "2:"
      : [count] "+c"(count)
      : [segment] "r"(static_cast<uint16_t>(BiosDataSegment)),
        [offset] "b"(offset), [value] "q"(value)
      : "memory", "cc");
  return count;
}

uint8_t TickByte() {
  return dos::ReadFarByte(BiosDataSegment, TickCounterOffset);
}

}  // namespace

void PlatformCalibrateWait() {
  // Start on a tick's edge, then count through one whole tick period.
  CountWhileUnchanged(TickCounterOffset, TickByte(), Unbounded);
  uint32_t left = CountWhileUnchanged(TickCounterOffset, TickByte(), Unbounded);
  uint32_t loops = (Unbounded - left) / MillisecondsPerTick;
  if (loops > MaxLoopsPerMillisecond) loops = MaxLoopsPerMillisecond;
  loopsPerMillisecond = static_cast<uint16_t>(loops);
}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  uint8_t unchanging = dos::ReadFarByte(BiosDataSegment, UnchangingByteOffset);
  for (uint16_t i = 0; i < milliseconds; i++) {
    CountWhileUnchanged(UnchangingByteOffset, unchanging, loopsPerMillisecond);
  }
}
