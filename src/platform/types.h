// Types shared by the portable core and every platform.
//
// The core is freestanding: it uses no heap, no exceptions and no OS headers,
// so that the same sources build for Linux, for the unit tests and for DOS.
#pragma once

#include <stdint.h>

// 16 bits, 0 for success; otherwise the operating system's error code of the
// failed service, or DeviceErrorBase plus the device error code when a
// device failed.
typedef uint16_t ErrorNumber;
enum : ErrorNumber { DeviceErrorBase = 150 };

// 8 bits: 0 after a stop request, 255 after a break, else an error number.
typedef uint8_t ExitStatus;

// A text of 8-bit characters of length 0 to 255, without terminator.
// Every assignment keeps at most the first 255 characters.
enum { ShortStringCapacity = 255 };
struct ShortString {
  uint8_t Length;
  uint8_t Text[ShortStringCapacity];
};

// Names the check that found a failure, written as SSSS:OOOO in the report.
struct ErrorLocation {
  uint16_t Segment;
  uint16_t Offset;
};

// The operating system's handle of an open file.
typedef int32_t FileHandle;
