// The wait on a PC: a busy loop that reads the time from the interval timer
// itself, so that a wait lasts what it asks for at any processor speed.
//
// The time is the BIOS clock-tick count for the whole ticks and the count of
// timer channel 0 for the part of a tick.  The BIOS runs channel 0 with the
// divisor 65,536, so a tick is 65,536 clocks of 1,193,182 Hz (54.9 ms).
#include "platform/clock.h"

#include "platform/dos/dos_call.h"

namespace {

enum : uint16_t {
  BiosDataSegment = 0x0040,
  // A double word that the BIOS counts up at every tick and sets back to 0
  // at midnight.
  TickCountOffset = 0x006C,
  InterruptControllerPort = 0x20,
};
enum : uint8_t {
  // The read-back command of the 8254 (every AT and later has one): latches
  // the status and the count of channel 0 at the same instant.
  ReadBackChannel0 = 0xC2,
  // In the status: the level of the channel's output, and its mode.
  OutputHigh = 0x80,
  SquareWaveModeBits = 0x06,
  // Makes the next read of the controller's port give the pending
  // interrupt requests; the timer's is bit 0.
  ReadRequestsCommand = 0x0A,
  TimerRequest = 0x01,
};
enum : uint32_t {
  TicksPerDay = 0x1800B0,
  HalfTick = 0x8000,
  // The timer's real rate, 1,193,181.67 clocks a second: 1,193 and 182
  // thousandths a millisecond.  (TimerClockHz, 1,193,181, is the figure
  // the speaker's divisor is worked out with, not the rate a wait counts.)
  WholeClocksPerMillisecond = 1193,
  ThousandthsPerMillisecond = 182,
  // A previous deadline missed by more than this (a slow disk, a resident
  // program that took the machine) starts the chain again from now instead
  // of rushing through the lines it missed.
  RestartLateness = 200 * WholeClocksPerMillisecond,
};

struct TimerReading {
  uint8_t Status;
  uint16_t Count;
  uint32_t Ticks;
  bool TickPending;
};

// Everything read with interrupts off, so that the tick count and the timer
// count belong to the same instant.
TimerReading ReadTimer() {
  TimerReading r;
  uint16_t flags = dos::DisableInterrupts();
  dos::WritePort(dos::TimerControlPort, ReadBackChannel0);
  r.Status = dos::ReadPort(dos::TimerChannel0Port);
  uint8_t low = dos::ReadPort(dos::TimerChannel0Port);
  uint8_t high = dos::ReadPort(dos::TimerChannel0Port);
  r.Ticks = dos::ReadFarDoubleWord(BiosDataSegment, TickCountOffset);
  dos::WritePort(InterruptControllerPort, ReadRequestsCommand);
  r.TickPending = (dos::ReadPort(InterruptControllerPort) & TimerRequest) != 0;
  dos::RestoreInterrupts(flags);
  r.Count = static_cast<uint16_t>(low | high << 8);
  return r;
}

// Clocks since the last tick.  The count runs down from 65,536 (read as 0)
// to the next tick, whose interrupt comes as the output rises.  In the
// square-wave mode that the BIOS sets, it runs down twice a tick, two at a
// time, with the output high in the first half and low in the second.
uint16_t ClocksIntoTick(const TimerReading& r) {
  uint16_t counted = static_cast<uint16_t>(0u - r.Count);
  if ((r.Status & SquareWaveModeBits) != SquareWaveModeBits) return counted;
  counted >>= 1;
  if ((r.Status & OutputHigh) == 0) counted |= HalfTick;
  return counted;
}

uint32_t lastTicks;
uint16_t tickCount;

// The time in timer clocks, counted on from an arbitrary start; it wraps
// after an hour, and only differences of less than that count.
uint32_t Now() {
  TimerReading r = ReadTimer();
  uint16_t intoTick = ClocksIntoTick(r);
  uint32_t ticks = r.Ticks;
  // The tick has come but the BIOS has not counted it yet.  A request seen
  // late in a tick came after the count was latched.
  if (r.TickPending && intoTick < HalfTick) ticks++;
  uint32_t passed = ticks - lastTicks;
  if (ticks < lastTicks) passed += TicksPerDay;  // midnight
  lastTicks = ticks;
  tickCount = static_cast<uint16_t>(tickCount + passed);
  return static_cast<uint32_t>(tickCount) << 16 | intoTick;
}

// Each wait ends at the previous deadline plus its own length, so the work
// between lines does not add up over a long run.
bool chained;
uint32_t lastDeadline;
// The thousandths of a clock that the lengths so far left over.
uint16_t thousandthsLeft;

uint32_t ClocksIn(uint16_t milliseconds) {
  uint32_t thousandths =
      static_cast<uint32_t>(milliseconds) * ThousandthsPerMillisecond +
      thousandthsLeft;
  thousandthsLeft = static_cast<uint16_t>(thousandths % 1000);
  return static_cast<uint32_t>(milliseconds) * WholeClocksPerMillisecond +
         thousandths / 1000;
}

}  // namespace

// Nothing to measure: the timer runs at the same rate on every PC.
void PlatformCalibrateWait() {
  Now();
  chained = false;
}

void PlatformWaitMilliseconds(uint16_t milliseconds) {
  uint32_t now = Now();
  uint32_t start = now;
  if (chained && static_cast<int32_t>(now - lastDeadline) <=
                     static_cast<int32_t>(RestartLateness)) {
    start = lastDeadline;
  }
  uint32_t deadline = start + ClocksIn(milliseconds);
  while (static_cast<int32_t>(Now() - deadline) < 0) {
  }
  lastDeadline = deadline;
  chained = true;
}
