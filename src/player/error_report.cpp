/*
 * Builds the report line in a local buffer and hands it to the platform in one call. Each helper
 * writes at `out` and returns the position after its last byte, where the next piece goes.
 */
#include "player/error_report.h"

#include "platform/process.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

uint8_t* AppendText(uint8_t* out, const char* text) {
  while (*text != '\0') *out++ = static_cast<uint8_t>(*text++);
  return out;
}

uint8_t* AppendHexWord(uint8_t* out, uint16_t value) {
  // Highest digit first: 0x0001 gives "0001".
  for (int shift = 12; shift >= 0; shift -= 4) {
    *out++ = static_cast<uint8_t>(HexDigits[(value >> shift) & 0xF]);
  }
  return out;
}

}  // namespace

void WriteErrorReport(ErrorNumber error, const ErrorLocation* location) {
  // Only the low 8 bits: the same bits that become the exit status.
  const uint8_t number = static_cast<uint8_t>(error);
  // A report takes 14 + 3 + 4 + 4 + 1 + 4 + 3 = 33 bytes, with no terminating zero.
  uint8_t report[40];
  uint8_t* out = AppendText(report, "Runtime error ");
  *out++ = static_cast<uint8_t>('0' + number / 100);
  *out++ = static_cast<uint8_t>('0' + number / 10 % 10);
  *out++ = static_cast<uint8_t>('0' + number % 10);
  out = AppendText(out, " at ");
  out = AppendHexWord(out, location->Segment);
  *out++ = ':';
  out = AppendHexWord(out, location->Offset);
  out = AppendText(out, ".\r\n");
  PlatformWriteReport(report, static_cast<uint8_t>(out - report));
}
