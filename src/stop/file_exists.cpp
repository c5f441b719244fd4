#include "platform/file.h"
#include "platform/probe.h"
#include "script/short_string.h"
#include "script/text_file.h"
#include "stop/stop_requests.h"

bool FileExists(const ShortString* name) {
  // The same 79-character limit as the tone script's name.
  char terminated[TextFileNameCapacity];
  TerminatedCopy(terminated, TextFileNameCapacity, name);
  FileHandle handle = 0;
  if (PlatformOpenProbe(terminated, &handle) != 0) return false;
  return PlatformCloseFile(handle) == 0;
}
