#include "script/parse_number.h"

namespace {

// Digit value of a hexadecimal digit, or -1.
int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal digits from `i` on, as 32 bits; a "-" negates them with
// wrap-around.
NumberOutcome ParseHex(const ShortString* text, uint16_t i, bool negative,
                       uint32_t* bits) {
  uint32_t value = 0;
  for (; i < text->Length; i++) {
    int digit = HexDigitValue(text->Text[i]);
    if (digit < 0) return NumberNotANumber;
    if ((value & 0xF0000000u) != 0) return NumberTooManyHexDigits;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  *bits = negative ? 0u - value : value;
  return NumberConverted;
}

// Decimal digits from `i` on.  The magnitude is checked against the limit
// before each step, so the accumulator never overflows.
NumberOutcome ParseDecimal(const ShortString* text, uint16_t i, bool negative,
                           uint32_t* bits) {
  const uint32_t limit = negative ? 2147483648u : 2147483647u;
  uint32_t magnitude = 0;
  bool outOfRange = false;
  for (; i < text->Length; i++) {
    uint8_t c = text->Text[i];
    if (c < '0' || c > '9') return NumberNotANumber;
    uint32_t digit = c - '0';
    if (outOfRange || magnitude > (limit - digit) / 10) {
      outOfRange = true;  // keep looking: a later non-digit is another reason
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (outOfRange) return NumberOutOfRange;
  *bits = negative ? 0u - magnitude : magnitude;
  return NumberConverted;
}

}  // namespace

int32_t ParseNumberWithOutcome(const ShortString* text,
                               NumberOutcome* outcome) {
  uint16_t i = 0;
  while (i < text->Length && text->Text[i] == ' ') i++;
  bool negative = false;
  if (i < text->Length && (text->Text[i] == '+' || text->Text[i] == '-')) {
    negative = text->Text[i] == '-';
    i++;
  }
  bool hex = i < text->Length && text->Text[i] == '$';
  if (hex) i++;
  uint32_t bits = 0;
  if (i >= text->Length) {
    *outcome = NumberEmpty;
  } else if (hex) {
    *outcome = ParseHex(text, i, negative, &bits);
  } else {
    *outcome = ParseDecimal(text, i, negative, &bits);
  }
  if (*outcome != NumberConverted) return 0;
  // Two's complement: the 32 bits read as a signed number.
  return bits <= 0x7FFFFFFFu ? static_cast<int32_t>(bits)
                             : -static_cast<int32_t>(~bits) - 1;
}

int32_t ParseNumber(const ShortString* text) {
  NumberOutcome outcome;
  return ParseNumberWithOutcome(text, &outcome);
}
