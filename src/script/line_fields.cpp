/*
 * Cuts ScriptLine by column into a command and two number texts, then converts the numbers,
 * leaving everything in globals that the next CutLineFields overwrites. The first number text has
 * to be cut before the second, whose starting column follows from its length: "440" is three long,
 * so the second field starts at 6 + 1 + 3 = 10.
 */
#include "script/line_fields.h"

#include "script/parse_number.h"
#include "script/short_string.h"

ShortString ScriptLine;
ShortString CommandText;
ShortString FirstNumberText;
ShortString SecondNumberText;
int32_t FirstNumber;
int32_t SecondNumber;

namespace {

void CutFirstNumberText() {
  uint16_t space = FindSpace(&ScriptLine, FirstNumberColumn);
  uint16_t end = space != 0 ? space : ScriptLine.Length + 1;
  // A line such as "WAIT" has its end at column 5, before the field; the test gives 0 where the
  // unsigned count would otherwise wrap.
  uint16_t count = end > FirstNumberColumn ? end - FirstNumberColumn : 0;
  CopyColumns(&FirstNumberText, &ScriptLine, FirstNumberColumn, count);
}

void CutSecondNumberText() {
  CopyColumns(&SecondNumberText, &ScriptLine,
              SecondFieldColumn(&FirstNumberText), ShortStringCapacity);
}

void CutBeforeFirstSpace(ShortString* text) {
  uint16_t space = FindSpace(text, 1);
  if (space != 0) text->Length = static_cast<uint8_t>(space - 1);
}

}  // namespace

uint16_t SecondFieldColumn(const ShortString* firstNumberText) {
  return FirstNumberColumn + 1 + firstNumberText->Length;
}

void CutLineFields() {
  CopyColumns(&CommandText, &ScriptLine, 1, CommandColumns);
  CutFirstNumberText();
  CutSecondNumberText();
  TrimSpaces(&CommandText);
  TrimSpaces(&FirstNumberText);
  TrimSpaces(&SecondNumberText);
  // Has to follow the trimming: in "TONE 440  50" the field is " 50", and cutting at its leading
  // space would lose the number. A field of spaces alone was trimmed to one space and becomes
  // empty here.
  CutBeforeFirstSpace(&SecondNumberText);
  // Nothing reads the line again before the next one replaces it, so this
  // changes no field: commands stay case-sensitive.
  UpperCaseText(&ScriptLine);
  FirstNumber = ParseNumber(&FirstNumberText);
  SecondNumber = ParseNumber(&SecondNumberText);
}

void ZeroLineFields() {
  ScriptLine.Length = 0;
  CommandText.Length = 0;
  FirstNumberText.Length = 0;
  SecondNumberText.Length = 0;
  FirstNumber = 0;
  SecondNumber = 0;
}
