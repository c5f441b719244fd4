// The interrupt handlers' entries in start.S and what they share with C++.
#pragma once

#include <stdint.h>

extern "C" {

// Interrupt 1Bh: sets BreakPending, as OnBreakKey does.
void BreakKeyEntry();
// Interrupt 24h: answers "fail" and records the device error.
void DeviceErrorEntry();
// Interrupt 23h: calls SystemBreakFromInterrupt.
void SystemBreakEntry();

// Set by DeviceErrorEntry when a device failed during a DOS service, with
// the device error code (0 to 31).  The file services clear the flag before
// each call.
extern volatile uint8_t DeviceErrorRaised;
extern volatile uint8_t DeviceErrorCode;

// Runs on the program's segment with the direction flag clear; ends the
// program.
[[noreturn]] void SystemBreakFromInterrupt();
}
