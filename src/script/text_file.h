// A file read through a buffer of 128 bytes: one read request per refill,
// never one per character.
#pragma once

#include "platform/types.h"

enum { TextFileNameCapacity = 80, TextFileBufferSize = 128 };

struct TextFile {
  // The name every open uses: at most 79 characters and a terminating zero.
  char Name[TextFileNameCapacity];
  FileHandle Handle;
  uint8_t Buffer[TextFileBufferSize];
  uint16_t FillCount;
  uint16_t ReadPosition;
  // Bytes taken since the last open; tells the checker where a line begins.
  uint32_t TakenCount;
};

// Binds `file` to the first 79 characters of `name`, with an empty buffer.
void BindTextFile(TextFile* file, const ShortString* name);

// Opens the bound name for reading with an empty buffer.
ErrorNumber OpenTextFile(TextFile* file);

// Closes the handle.
ErrorNumber CloseTextFile(TextFile* file);

// Looks at the next character without taking it, refilling the buffer first
// when it is used up.  `*available` is false when no character is left.
ErrorNumber PeekCharacter(TextFile* file, bool* available, uint8_t* character);

// Takes the character that PeekCharacter just delivered.
void TakeCharacter(TextFile* file);
