// What the checker adds to the Linux platform's file services, through
// which the core's TextFile reads the script: the bytes delivered are
// recorded, so that the checker can see the line ends the core's reader
// took and the text it skipped; and a failure keeps its errno value, so
// that a message can give the exact reason.  The script is read to its end,
// whatever its size, as the player reads it: only a window of the newest
// bytes is kept, so memory stays the same for any script.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "script/text_file.h"

namespace check {

// The bytes delivered to the core since the script was opened.
class ReadRecord {
 public:
  // Before a line is read, its first byte is at most one buffer (128 bytes)
  // behind the newest byte delivered; after it is read, so is its line end.
  // Twice that is kept.
  static constexpr uint32_t WindowSize = 2 * TextFileBufferSize;

  void Reset();
  void Record(const uint8_t* bytes, uint16_t count);

  uint64_t Delivered() const { return delivered_; }
  // The byte at `offset`, one of the last WindowSize delivered.
  uint8_t ByteAt(uint64_t offset) const;
  // The LF bytes before `offset`, which is at most WindowSize behind the
  // newest byte delivered.
  uint64_t LineFeedsBefore(uint64_t offset) const;

 private:
  std::array<uint8_t, WindowSize> window_{};
  // For each byte of the window, the LF bytes delivered before it.
  std::array<uint64_t, WindowSize> lineFeedsBefore_{};
  uint64_t delivered_ = 0;
  uint64_t lineFeeds_ = 0;
};

// The record of the script opened last.
const ReadRecord& CurrentReadRecord();

// The offset in the file of the next byte `file` gives: the core counts
// only 32 bits of it, the record all of them.
uint64_t TakenOffset(const TextFile& file);

// The errno value behind `error`, an error number the core's reader gave
// (0 for 0).
int FileErrno(ErrorNumber error);

// Opens the script the player opens for the name `typed`
// (tools::PlayerScriptName) for the core's reader.  Gives 0 or the errno
// value; a directory gives EISDIR.
int OpenScript(const std::string& typed, TextFile* file);

}  // namespace check
