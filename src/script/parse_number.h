// Conversion of a number field.
#pragma once

#include "platform/types.h"

// Why a field did or did not convert.  The player only uses the value; the
// checker explains the reason to the user.
enum NumberOutcome {
  NumberConverted,
  NumberEmpty,       // nothing but spaces, or a sign or "$" alone
  NumberNotANumber,  // a character that is not a digit of its form
  NumberOutOfRange,  // decimal value outside -2,147,483,648..2,147,483,647
  NumberTooManyHexDigits,  // hexadecimal value wider than 32 bits
};

// The value of a decimal ("-12", "+007") or hexadecimal ("$1F", "-$ff")
// number; 0 when the text does not convert.  Never overflows, whatever the
// number of digits.
int32_t ParseNumber(const ShortString* text);

// ParseNumber, telling also why the text did not convert.
int32_t ParseNumberWithOutcome(const ShortString* text, NumberOutcome* outcome);
