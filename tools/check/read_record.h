// What the checker adds to the Linux platform's file services, through
// which the core's TextFile reads the script: the bytes delivered are
// recorded, so that the checker can see the line ends the core's reader
// took and the text it skipped; reading stops at a limit, so that an
// endless device or a huge file is checked in bounded time; and a failure
// keeps its errno value, so that a message can give the exact reason.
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

  void Reset(uint32_t byteLimit);
  // How many of `wanted` bytes may still be delivered.
  uint16_t Allowance(uint16_t wanted) const;
  void Record(const uint8_t* bytes, uint16_t count);
  void MarkLimitReached() { limitReached_ = true; }

  uint32_t Delivered() const { return delivered_; }
  // True once a byte beyond the limit was found: the check is incomplete.
  bool LimitReached() const { return limitReached_; }
  // The byte at `offset`, one of the last WindowSize delivered.
  uint8_t ByteAt(uint32_t offset) const;
  // The LF bytes before `offset`, which is at most WindowSize behind the
  // newest byte delivered.
  uint32_t LineFeedsBefore(uint32_t offset) const;

 private:
  std::array<uint8_t, WindowSize> window_{};
  // For each byte of the window, the LF bytes delivered before it.
  std::array<uint32_t, WindowSize> lineFeedsBefore_{};
  uint32_t delivered_ = 0;
  uint32_t lineFeeds_ = 0;
  uint32_t byteLimit_ = 0;
  bool limitReached_ = false;
};

// The record of the script opened last.
const ReadRecord& CurrentReadRecord();

// The errno value behind `error`, an error number the core's reader gave
// (0 for 0).
int FileErrno(ErrorNumber error);

// Opens the script the player opens for the name `typed`
// (tools::PlayerScriptName) for the core's reader, with at most `byteLimit`
// bytes to be delivered.  Gives 0 or the errno value; a directory gives
// EISDIR.
int OpenScript(const std::string& typed, uint32_t byteLimit, TextFile* file);

}  // namespace check
