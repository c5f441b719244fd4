/*
 * Handles texts kept as a length and an array of bytes, with no terminating zero. Columns count
 * from 1, so column c is Text[c - 1] and 0 is free to mean that nothing was found. Bytes past the
 * length are leftovers, and shortening a text just lowers its length.
 */
#include "script/short_string.h"

void AssignText(ShortString* target, const char* text) {
  target->Length = 0;
  while (text[target->Length] != '\0' && target->Length < ShortStringCapacity) {
    target->Text[target->Length] = static_cast<uint8_t>(text[target->Length]);
    target->Length++;
  }
}

void AppendCharacter(ShortString* target, uint8_t character) {
  if (target->Length < ShortStringCapacity) {
    target->Text[target->Length++] = character;
  }
}

void CopyColumns(ShortString* target, const ShortString* source, uint16_t first,
                 uint16_t count) {
  // Work on a copy so that source and target may be the same string.
  ShortString result;
  result.Length = 0;
  for (uint16_t column = first;
       column <= source->Length && result.Length < count; column++) {
    // Column 0 is passed over without using up any of the count, so no byte before the text is
    // read.
    if (column >= 1) result.Text[result.Length++] = source->Text[column - 1];
  }
  *target = result;
}

uint16_t FindSpace(const ShortString* text, uint16_t first) {
  for (uint16_t column = first; column <= text->Length; column++) {
    if (column >= 1 && text->Text[column - 1] == ' ') return column;
  }
  return 0;
}

void TrimSpaces(ShortString* text) {
  uint8_t start = 0;
  while (text->Length - start > 1 && text->Text[start] == ' ') start++;
  uint8_t length = text->Length - start;
  while (length > 1 && text->Text[start + length - 1] == ' ') length--;
  // Shifting in place works from the front, as each byte is read at or after the position it is
  // written to.
  for (uint8_t i = 0; i < length; i++) text->Text[i] = text->Text[start + i];
  text->Length = length;
}

void UpperCaseText(ShortString* text) {
  for (uint8_t i = 0; i < text->Length; i++) {
    uint8_t c = text->Text[i];
    if (c >= 'a' && c <= 'z') text->Text[i] = static_cast<uint8_t>(c - 32);
  }
}

bool TextEquals(const ShortString* text, const char* keyword) {
  uint16_t i = 0;
  for (; keyword[i] != '\0'; i++) {
    if (i >= text->Length || text->Text[i] != static_cast<uint8_t>(keyword[i]))
      return false;
  }
  // Rejects a text that merely begins with the keyword: for "WAITS" and "WAIT" the loop ends at 4
  // while the length is 5.
  return i == text->Length;
}

void TerminatedCopy(char* target, uint16_t capacity, const ShortString* text) {
  uint16_t length = text->Length;
  // One byte is kept for the zero: with a capacity of 4, "TONE" becomes "TON".
  if (length > capacity - 1) length = capacity - 1;
  for (uint16_t i = 0; i < length; i++) {
    target[i] = static_cast<char>(text->Text[i]);
  }
  target[length] = '\0';
}
