/*
 * Owns the single World and the steps a simulated file service shares. EnterService first runs
 * what a test has planted, then logs the call and gives an injected error or 0; the service does
 * its work only on 0 and closes with RecordResult, which fills in that log entry.
 */
#include "platform/fake/fake_state.h"

#include "platform/core_calls.h"
#include "platform/file.h"

namespace fake {

World& TheWorld() {
  static World world;
  return world;
}

ErrorNumber EnterService(Operation kind, const char* name, uint16_t size) {
  World& w = TheWorld();
  if (w.Ended) {
    // A call after the end is a fault of the player; make it visible.
    w.Result.Calls.push_back(Call{kind, "<after end>", size, 0});
  }
  auto next = w.NextCallActions.find(kind);
  if (next != w.NextCallActions.end()) {
    // Moved out and erased before it runs, so the action can arm a new one for the same kind; that
    // one waits for the next call.
    auto action = std::move(next->second);
    w.NextCallActions.erase(next);
    action();
  }
  if (w.SystemBreakRaised) {
    w.SystemBreakRaised = false;
    OnSystemBreak();
  }
  int nth = ++w.CallCounts[kind];
  w.Result.Calls.push_back(Call{kind, name, size, 0});
  w.Result.Calls.back().WaitsBefore = w.Result.Waits.size();
  if (static_cast<int>(w.Result.Calls.size()) == w.FailingCall) {
    w.Result.FaultHit = true;
    return w.FailingError;
  }
  auto fault = w.Faults.find({kind, nth});
  return fault == w.Faults.end() ? 0 : fault->second;
}

void RecordResult(ErrorNumber result) {
  TheWorld().Result.Calls.back().Result = result;
}

ErrorNumber OpenNamed(Operation kind, const char* name, FileHandle* handle) {
  World& w = TheWorld();
  ErrorNumber error = EnterService(kind, name, 0);
  if (error == 0) {
    auto file = w.Files.find(name);
    if (file == w.Files.end()) {
      error = 2;
    } else if (file->second.Directory) {
      error = FileAccessDenied;
    }
  }
  // Only a successful open uses up a number: after Reset the handles are 5, 6 and so on, and a
  // closed one is not given out again.
  if (error == 0) {
    *handle = w.NextHandle++;
    w.Handles[*handle] = OpenFile{name, 0};
  }
  RecordResult(error);
  return error;
}

}  // namespace fake
