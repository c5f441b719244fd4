// Operations on short strings: texts of at most 255 bytes, compared as bytes.
#pragma once

#include "platform/types.h"

// Sets `target` to the zero-terminated `text`, keeping at most 255 bytes.
void AssignText(ShortString* target, const char* text);

// Appends one byte; a full string stays as it is.
void AppendCharacter(ShortString* target, uint8_t character);

// Sets `target` to `count` bytes of `source` from column `first` (counted
// from 1), or fewer where `source` ends first.
void CopyColumns(ShortString* target, const ShortString* source, uint16_t first,
                 uint16_t count);

// The column (from 1) of the first space at or after column `first`, or 0.
uint16_t FindSpace(const ShortString* text, uint16_t first);

// Removes leading and trailing spaces, but never shortens a text below one
// character: a text of spaces alone becomes a single space.
void TrimSpaces(ShortString* text);

// The letters a to z become A to Z; every other byte is unchanged.
void UpperCaseText(ShortString* text);

// True when `text` has the same length and bytes as the zero-terminated
// `keyword`.
bool TextEquals(const ShortString* text, const char* keyword);

// Copies `text` into `target` with a terminating zero, keeping at most
// `capacity` - 1 bytes.
void TerminatedCopy(char* target, uint16_t capacity, const ShortString* text);
