// In-memory files.  Contents are looked up by name at every read, so a test
// that edits a file between passes sees the player read the new bytes from
// the position it had reached, as on a real disk.
#include <algorithm>
#include <cstring>

#include "platform/fake/fake_state.h"
#include "platform/file.h"

using fake::OpenFile;
using fake::Operation;
using fake::TheWorld;

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  return fake::OpenNamed(Operation::Open, name, handle);
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  fake::World& w = TheWorld();
  ErrorNumber error = fake::EnterService(Operation::Read, "", capacity);
  *count = 0;
  auto open = w.Handles.find(handle);
  if (error == 0 && open == w.Handles.end()) error = 6;
  if (error == 0) {
    auto file = w.Files.find(open->second.Name);
    // A deleted file keeps its data while it is open, as on Linux.
    const std::string empty;
    const std::string& content =
        file == w.Files.end() ? empty : file->second.Content;
    size_t position = std::min(open->second.Position, content.size());
    size_t n = std::min<size_t>(capacity, content.size() - position);
    if (w.ReadLimit != 0) n = std::min<size_t>(n, w.ReadLimit);
    std::memcpy(buffer, content.data() + position, n);
    open->second.Position = position + n;
    *count = static_cast<uint16_t>(n);
    w.Result.Calls.back().Delivered = *count;
  }
  fake::RecordResult(error);
  return error;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  fake::World& w = TheWorld();
  ErrorNumber error = fake::EnterService(Operation::Close, "", 0);
  auto open = w.Handles.find(handle);
  if (open == w.Handles.end()) {
    if (error == 0) error = 6;
  } else {
    // A failed close still releases the handle, as DOS and Linux do.
    w.Handles.erase(open);
  }
  fake::RecordResult(error);
  return error;
}
