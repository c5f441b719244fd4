/*
 * Reads a file one character at a time through a block buffer. Binding stores the name, opening
 * gets a handle and empties the buffer, and then peek and take alternate: peek refills once
 * ReadPosition has reached FillCount, take only moves the two counters on.
 */
#include "script/text_file.h"

#include "platform/file.h"
#include "script/short_string.h"

void BindTextFile(TextFile* file, const ShortString* name) {
  TerminatedCopy(file->Name, TextFileNameCapacity, name);
  file->Handle = 0;
  file->FillCount = 0;
  file->ReadPosition = 0;
  file->TakenCount = 0;
}

ErrorNumber OpenTextFile(TextFile* file) {
  file->FillCount = 0;
  file->ReadPosition = 0;
  file->TakenCount = 0;
  FileHandle handle = 0;
  ErrorNumber error = PlatformOpenFile(file->Name, &handle);
  if (error != 0) return error;
  file->Handle = handle;
  return 0;
}

ErrorNumber CloseTextFile(TextFile* file) {
  return PlatformCloseFile(file->Handle);
}

ErrorNumber PeekCharacter(TextFile* file, bool* available, uint8_t* character) {
  if (file->ReadPosition >= file->FillCount) {
    uint16_t count = 0;
    ErrorNumber error = PlatformReadFile(file->Handle, file->Buffer,
                                         TextFileBufferSize, &count);
    // The counters are unchanged on an error, so the next peek tries the read again.
    if (error != 0) return error;
    // Keeps ReadPosition inside Buffer whatever count the platform reports.
    if (count > TextFileBufferSize) count = TextFileBufferSize;
    file->FillCount = count;
    file->ReadPosition = 0;
  }
  *available = file->ReadPosition < file->FillCount;
  if (*available) *character = file->Buffer[file->ReadPosition];
  return 0;
}

void TakeCharacter(TextFile* file) {
  // Needs a peek that found a character first; otherwise TakenCount counts a byte that was never
  // read.
  file->ReadPosition++;
  file->TakenCount++;
}
