/*
 * Keeps a ring of the latest script bytes with a running count of line feeds, and caps how many
 * bytes may be delivered. OpenScript installs the watcher that fills the one shared record, so
 * opening another script discards what was known of the last.
 */
#include "read_record.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/file.h"
#include "player_script_name.h"
#include "script/script_reader.h"
#include "short_text.h"

namespace check {

namespace {

ReadRecord record;
int lastErrno = 0;

// Whether a byte beyond the limit exists.  The byte is dropped: nothing is
// delivered after the limit anyway.
bool MoreToRead(FileHandle handle) {
  uint8_t byte;
  ssize_t count;
  do {
    count = read(handle, &byte, 1);
  } while (count < 0 && errno == EINTR);
  return count > 0;
}

class RecordingWatcher : public posix::FileWatcher {
 public:
  uint16_t ReadAllowance(FileHandle handle, uint16_t capacity) override {
    if (record.LimitReached()) return 0;
    uint16_t allowed = record.Allowance(capacity);
    // An allowance of 0 alone does not mean that text was cut off: a script of exactly the limit's
    // length ends here too, and only a further byte marks the limit as reached.
    if (allowed == 0 && capacity > 0 && MoreToRead(handle)) {
      record.MarkLimitReached();
    }
    return allowed;
  }

  void Delivered(const uint8_t* bytes, uint16_t count) override {
    record.Record(bytes, count);
  }

  void Failed(posix::FileOperation, int error) override { lastErrno = error; }
};

RecordingWatcher watcher;

}  // namespace

void ReadRecord::Reset(uint32_t byteLimit) {
  *this = ReadRecord();
  byteLimit_ = byteLimit;
}

uint16_t ReadRecord::Allowance(uint16_t wanted) const {
  return static_cast<uint16_t>(
      std::min<uint32_t>(wanted, byteLimit_ - delivered_));
}

void ReadRecord::Record(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) {
    window_[delivered_ % WindowSize] = bytes[i];
    // Stored before the count goes up, so a line feed is not counted as lying before itself.
    lineFeedsBefore_[delivered_ % WindowSize] = lineFeeds_;
    if (bytes[i] == LineFeed) lineFeeds_++;
    delivered_++;
  }
}

uint8_t ReadRecord::ByteAt(uint32_t offset) const {
  return window_[offset % WindowSize];
}

uint32_t ReadRecord::LineFeedsBefore(uint32_t offset) const {
  // The offset just past the newest byte has no slot yet; the running total is its answer.
  if (offset >= delivered_) return lineFeeds_;
  return lineFeedsBefore_[offset % WindowSize];
}

const ReadRecord& CurrentReadRecord() { return record; }

int FileErrno(ErrorNumber error) {
  if (error == 0) return 0;
  return lastErrno != 0 ? lastErrno : EIO;
}

int OpenScript(const std::string& typed, uint32_t byteLimit, TextFile* file) {
  posix::WatchFiles(&watcher);
  ShortString name = ToShortString(tools::PlayerScriptName(typed));
  BindTextFile(file, &name);
  record.Reset(byteLimit);
  // Keeps a failure of an earlier script from being reported for this one.
  lastErrno = 0;
  return FileErrno(OpenTextFile(file));
}

}  // namespace check
