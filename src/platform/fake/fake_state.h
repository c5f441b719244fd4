// The state behind the fake platform, shared by its service files.
#pragma once

#include <csetjmp>
#include <deque>
#include <map>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/keyboard.h"

namespace fake {

struct FakeFile {
  std::string Content;
  bool Directory = false;
};

struct OpenFile {
  std::string Name;
  size_t Position = 0;
};

struct Scheduled {
  uint64_t TimeMs;
  std::function<void()> Action;
};

struct World {
  std::string CommandTail;
  std::map<std::string, FakeFile> Files;
  std::map<FileHandle, OpenFile> Handles;
  FileHandle NextHandle = 5;
  std::map<Operation, int> CallCounts;
  std::map<std::pair<Operation, int>, ErrorNumber> Faults;
  int FailingCall = 0;
  ErrorNumber FailingError = 0;
  uint16_t ReadLimit = 0;
  std::vector<Scheduled> Schedule;
  std::deque<KeyEntry> Keys;
  bool SystemBreakRaised = false;
  std::map<Operation, std::function<void()>> NextCallActions;
  uint64_t MaxPasses = 10000;
  uint64_t NowMs = 0;
  bool Ended = false;
  RunResult Result;
  std::jmp_buf EndJump;
};

World& TheWorld();

// Counts the call, records it and gives the injected error, if any.  Also
// where a raised system break comes in, as inside a DOS service.
ErrorNumber EnterService(Operation kind, const char* name, uint16_t size);
void RecordResult(ErrorNumber result);

// Opens the in-memory file `name` as the call `kind` (Open or Probe).
ErrorNumber OpenNamed(Operation kind, const char* name, FileHandle* handle);

}  // namespace fake
