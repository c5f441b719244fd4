// The DOS and BIOS service calls of the DOS platform, as inline assembly.
//
// The program is a .COM: CS, DS, ES and SS hold its one segment all the
// time, and gcc's code relies on DS = ES = SS.  A call that needs another
// segment in a segment register saves and restores it around the interrupt.
#pragma once

#include <stdint.h>

namespace dos {

// The general registers of a service call, in and out.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

// A real-mode address.
struct FarPointer {
  uint16_t Offset;
  uint16_t Segment;
};

// Interrupt 21h with DS and ES on the program's segment; true when DOS
// reports a failure through the carry flag (the error code is then in ax).
inline bool CallDos(Registers* r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx),
                 "+d"(r->dx)
               :
               : "memory", "si", "di");
  return carry;
}

// Interrupt 10h.  Some BIOSes lose BP while scrolling, so it is kept here.
inline void CallVideoBios(Registers* r) {
  asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
               : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx)
               :
               : "memory", "cc", "si", "di");
}

// The 16-bit offset of an object or code label in the program's segment.
template <typename T>
inline uint16_t OffsetOf(T* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

inline uint16_t ProgramSegment() {
  uint16_t segment;
  asm("mov %%cs, %0" : "=r"(segment));
  return segment;
}

// DOS function 35h.
inline FarPointer GetInterruptVector(uint8_t number) {
  uint16_t ax = static_cast<uint16_t>(0x3500 | number);
  FarPointer vector;
  asm volatile("pushw %%es\n\tint $0x21\n\tmov %%es, %%dx\n\tpopw %%es"
               : "+a"(ax), "=b"(vector.Offset), "=d"(vector.Segment)
               :
               : "memory", "cc");
  return vector;
}

// DOS function 25h; DS carries the handler's segment during the call.
inline void SetInterruptVector(uint8_t number, FarPointer vector) {
  uint16_t ax = static_cast<uint16_t>(0x2500 | number);
  asm volatile("pushw %%ds\n\tmov %%cx, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "d"(vector.Offset), "c"(vector.Segment)
               : "memory", "cc");
}

// The interval timer's ports: channel 0 gives the clock (clock.cpp),
// channel 2 the speaker's tone (speaker.cpp), and both are programmed
// through the one control port.
enum : uint16_t {
  TimerChannel0Port = 0x40,
  TimerChannel2Port = 0x42,
  TimerControlPort = 0x43,
};

inline uint8_t ReadPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void WritePort(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// A double word outside the program's segment, through FS, which gcc's code
// never uses.
inline uint32_t ReadFarDoubleWord(uint16_t segment, uint16_t offset) {
  uint32_t value;
  asm volatile("mov %1, %%fs\n\tmovl %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

// Interrupts off until RestoreInterrupts with the value given, which holds
// the flags as they were (so a caller that had them off keeps them off).
inline uint16_t DisableInterrupts() {
  uint16_t flags;
  asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
  return flags;
}

inline void RestoreInterrupts(uint16_t flags) {
  asm volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc");
}

}  // namespace dos
