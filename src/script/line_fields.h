// The line just read and its fields.
//
// Columns count from 1.  Columns 1 to 4 hold the command, column 5 is never
// looked at, the first number runs from column 6 to the next space, and the
// second number is the first run of non-spaces after that space.
#pragma once

#include "platform/types.h"

enum : uint16_t {
  CommandColumns = 4,
  FirstNumberColumn = 6,
};

extern ShortString ScriptLine;
extern ShortString CommandText;
extern ShortString FirstNumberText;
extern ShortString SecondNumberText;
extern int32_t FirstNumber;
extern int32_t SecondNumber;

// The column where the second number's field begins: right after the space
// that ends the first number, whose text is `firstNumberText`.
uint16_t SecondFieldColumn(const ShortString* firstNumberText);

// Cuts ScriptLine into the three texts and converts the two numbers.
// Cannot fail: a field that does not convert gives 0.
void CutLineFields();

void ZeroLineFields();
