/*
 * Keeps the first non-empty name noted and tests for that file by opening it.
 */
#include "platform/windows/stop_file.h"

#include <cstring>

#include "platform/windows/handles.h"

namespace windows {

namespace {

char probeName[256];

}  // namespace

void NoteStopFileName(const char* name) {
  if (probeName[0] != '\0') return;
  // Byte 255 is never written and stays zero, so a cut name still ends.
  std::strncpy(probeName, name, sizeof probeName - 1);
}

bool StopFileThere() {
  if (probeName[0] == '\0') return false;
  HANDLE file;
  if (OpenForReading(probeName, &file) != 0) return false;
  CloseHandle(file);
  return true;
}

}  // namespace windows
