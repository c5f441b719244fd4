/*
 * Connects the file services to the checker: the watcher puts delivered bytes into one shared
 * record and a failure's errno beside it. Offsets and error values are then worked out from that
 * state, which describes one open script at a time.
 */
#include "read_record.h"

#include <errno.h>

#include "file_watch.h"
#include "player_script_name.h"
#include "script/script_reader.h"
#include "short_text.h"

namespace check {

namespace {

ReadRecord record;
int lastErrno = 0;

class RecordingWatcher : public files::FileWatcher {
 public:
  void Delivered(const uint8_t* bytes, uint16_t count) override {
    record.Record(bytes, count);
  }

  void Failed(files::FileOperation, int error) override { lastErrno = error; }
};

RecordingWatcher watcher;

}  // namespace

void ReadRecord::Reset() { *this = ReadRecord(); }

void ReadRecord::Record(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) {
    window_[delivered_ % WindowSize] = bytes[i];
    lineFeedsBefore_[delivered_ % WindowSize] = lineFeeds_;
    if (bytes[i] == LineFeed) lineFeeds_++;
    delivered_++;
  }
}

uint8_t ReadRecord::ByteAt(uint64_t offset) const {
  return window_[offset % WindowSize];
}

uint64_t ReadRecord::LineFeedsBefore(uint64_t offset) const {
  // An offset not delivered yet has no entry; its slot is unused or belongs to an older byte.
  if (offset >= delivered_) return lineFeeds_;
  return lineFeedsBefore_[offset % WindowSize];
}

const ReadRecord& CurrentReadRecord() { return record; }

uint64_t TakenOffset(const TextFile& file) {
  // With 128 bytes delivered and 10 of a full buffer taken, this is 128 - (128 - 10) = 10.
  return record.Delivered() - (file.FillCount - file.ReadPosition);
}

int FileErrno(ErrorNumber error) {
  if (error == 0) return 0;
  return lastErrno != 0 ? lastErrno : EIO;
}

int OpenScript(const std::string& typed, TextFile* file) {
  files::WatchFiles(&watcher);
  ShortString name = ToShortString(tools::PlayerScriptName(typed));
  BindTextFile(file, &name);
  record.Reset();
  lastErrno = 0;
  return FileErrno(OpenTextFile(file));
}

}  // namespace check
