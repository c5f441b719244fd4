#include "read_services.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file.h"
#include "script/script_reader.h"
#include "script/short_string.h"

namespace check {

namespace {

ReadRecord record;

ErrorNumber LastError() { return static_cast<ErrorNumber>(errno); }

// Linux opens a directory for reading and fails only at the first read; the
// checker says so at once, as the player's open refuses it too.
int RefuseDirectory(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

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
    lineFeedsBefore_[delivered_ % WindowSize] = lineFeeds_;
    if (bytes[i] == LineFeed) lineFeeds_++;
    delivered_++;
  }
}

uint8_t ReadRecord::ByteAt(uint32_t offset) const {
  return window_[offset % WindowSize];
}

uint32_t ReadRecord::LineFeedsBefore(uint32_t offset) const {
  if (offset >= delivered_) return lineFeeds_;
  return lineFeedsBefore_[offset % WindowSize];
}

const ReadRecord& CurrentReadRecord() { return record; }

int OpenScript(const std::string& path, uint32_t byteLimit, TextFile* file) {
  int descriptor = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  int error = RefuseDirectory(descriptor);
  if (error == 0) {
    // The core keeps only 79 characters of a name; /dev/fd/N names the file
    // just opened in fewer, whatever the length of its path.
    std::string alias = "/dev/fd/" + std::to_string(descriptor);
    ShortString name;
    AssignText(&name, alias.c_str());
    BindTextFile(file, &name);
    record.Reset(byteLimit);
    error = OpenTextFile(file);
  }
  close(descriptor);
  return error;
}

}  // namespace check

// The platform's file services, for the core's TextFile.

ErrorNumber PlatformOpenFile(const char* name, FileHandle* handle) {
  int descriptor = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return check::LastError();
  *handle = descriptor;
  return 0;
}

ErrorNumber PlatformReadFile(FileHandle handle, uint8_t* buffer,
                             uint16_t capacity, uint16_t* count) {
  *count = 0;
  if (check::record.LimitReached()) return 0;
  uint16_t allowed = check::record.Allowance(capacity);
  if (allowed == 0) {
    if (capacity > 0 && check::MoreToRead(handle)) {
      check::record.MarkLimitReached();
    }
    return 0;
  }
  ssize_t delivered;
  do {
    delivered = read(handle, buffer, allowed);
  } while (delivered < 0 && errno == EINTR);
  if (delivered < 0) return check::LastError();
  *count = static_cast<uint16_t>(delivered);
  check::record.Record(buffer, *count);
  return 0;
}

ErrorNumber PlatformCloseFile(FileHandle handle) {
  // The descriptor is released even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return check::LastError();
  return 0;
}
