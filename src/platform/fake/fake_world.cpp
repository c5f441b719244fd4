/*
 * Keeps the simulated machine's state, the controls through which a test changes it, and the entry
 * and exit steps of a file service. Settings wait in the World until EnterService, a read or a
 * wait consults them. EnterService and RecordResult work as a pair around one call, with the last
 * entry of Result.Calls as their link.
 */
#include <algorithm>

#include "platform/core_calls.h"
#include "platform/fake/fake_state.h"

namespace fake {

World& TheWorld() {
  static World world;
  return world;
}

void Reset() {
  World& w = TheWorld();
  w.CommandTail.clear();
  w.Files.clear();
  w.Handles.clear();
  w.NextHandle = 5;
  w.CallCounts.clear();
  w.Faults.clear();
  w.FailingCall = 0;
  w.FailingError = 0;
  w.ReadLimit = 0;
  w.Schedule.clear();
  w.Keys.clear();
  w.SystemBreakRaised = false;
  w.NextCallActions.clear();
  w.MaxPasses = 10000;
  w.NowMs = 0;
  w.Ended = false;
  w.Result = RunResult();
}

void SetCommandTail(const std::string& tail) { TheWorld().CommandTail = tail; }

// Replaces the entry, but handles refer to files by name and keep their position. A file cut to 3
// bytes after 10 were read therefore delivers 0 bytes at the next read.
void SetFile(const std::string& name, const std::string& content) {
  TheWorld().Files[name] = FakeFile{content, false};
}

void SetDirectory(const std::string& name) {
  TheWorld().Files[name] = FakeFile{"", true};
}

void DeleteFile(const std::string& name) { TheWorld().Files.erase(name); }

bool FileIsOpen(const std::string& name) {
  for (const auto& entry : TheWorld().Handles) {
    if (entry.second.Name == name) return true;
  }
  return false;
}

void FailNth(Operation kind, int nth, ErrorNumber error) {
  TheWorld().Faults[{kind, nth}] = error;
}

// There is one such fault at a time, and n = 0 switches it off, because the log already holds the
// current call when its size is compared.
void FailCall(int n, ErrorNumber error) {
  TheWorld().FailingCall = n;
  TheWorld().FailingError = error;
}

void LimitReads(uint16_t bytes) { TheWorld().ReadLimit = bytes; }

void At(uint64_t timeMs, std::function<void()> action) {
  TheWorld().Schedule.push_back(Scheduled{timeMs, std::move(action)});
}

void PressKey(uint8_t character, uint8_t scan) {
  TheWorld().Keys.push_back(KeyEntry{character, scan});
}

void PressBreakKey() {
  OnBreakKey();
  PressKey(0, 0);
}

void RaiseSystemBreak() { TheWorld().SystemBreakRaised = true; }

void OnNextCall(Operation kind, std::function<void()> action) {
  TheWorld().NextCallActions[kind] = std::move(action);
}

void SetMaxPasses(uint64_t passes) { TheWorld().MaxPasses = passes; }

const RunResult& Current() { return TheWorld().Result; }

std::string Lines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

ErrorNumber EnterService(Operation kind, const char* name, uint16_t size) {
  World& w = TheWorld();
  if (w.Ended) {
    // A call after the end is a fault of the player; make it visible.
    w.Result.Calls.push_back(Call{kind, "<after end>", size, 0});
  }
  auto next = w.NextCallActions.find(kind);
  if (next != w.NextCallActions.end()) {
    auto action = std::move(next->second);
    w.NextCallActions.erase(next);
    // Runs before the call is counted and before the service looks up its file, so a file deleted
    // here is already gone for this very call.
    action();
  }
  if (w.SystemBreakRaised) {
    w.SystemBreakRaised = false;
    OnSystemBreak();
  }
  int nth = ++w.CallCounts[kind];
  w.Result.Calls.push_back(Call{kind, name, size, 0});
  w.Result.Calls.back().WaitsBefore = w.Result.Waits.size();
  // This fault is tested first and wins over one from FailNth. With an open and two reads,
  // FailCall(3, ...) and FailNth(Operation::Read, 2, ...) both mean the second read, and the error
  // given to FailCall is returned.
  if (static_cast<int>(w.Result.Calls.size()) == w.FailingCall) {
    w.Result.FaultHit = true;
    return w.FailingError;
  }
  auto fault = w.Faults.find({kind, nth});
  return fault == w.Faults.end() ? 0 : fault->second;
}

// Overwrites the 0 logged on entry, so no other call may be logged between EnterService and this
// one.
void RecordResult(ErrorNumber result) {
  TheWorld().Result.Calls.back().Result = result;
}

}  // namespace fake
