/*
 * Gathers libsndfile's writes into blocks of BlockSize bytes for one descriptor. libsndfile calls
 * through the table from Calls and passes the object back as an untyped pointer. Write fills held_
 * and Flush empties it; after the first failure error_ keeps Flush from writing again. Destruction
 * writes nothing, so a last partial block needs a Flush before the object goes.
 */
#include "block_output.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "write_all.h"

namespace render {

namespace {

BlockOutput* Of(void* self) { return static_cast<BlockOutput*>(self); }

}  // namespace

BlockOutput::BlockOutput(int descriptor) : descriptor_(descriptor) {
  held_.reserve(BlockSize);
}

SF_VIRTUAL_IO* BlockOutput::Calls() {
  static SF_VIRTUAL_IO calls = {FileLength, Seek, Read, Write, Tell};
  return &calls;
}

// held_ is dropped even when the write failed, and error_ keeps the first reason: later calls
// return false before they touch the descriptor.
bool BlockOutput::Flush() {
  if (!error_.empty()) return false;
  const int failure = tools::WriteAll(descriptor_, held_.data(), held_.size());
  held_.clear();
  if (failure != 0) error_ = std::strerror(failure);
  return failure == 0;
}

// Everything but a write lets go of what is held first: the descriptor's
// offset and length are then the file's.
sf_count_t BlockOutput::FileLength(void* self) {
  struct stat status;
  if (!Of(self)->Flush() || fstat(Of(self)->descriptor_, &status) != 0) {
    return -1;
  }
  return status.st_size;
}

sf_count_t BlockOutput::Seek(sf_count_t offset, int whence, void* self) {
  if (!Of(self)->Flush()) return -1;
  return lseek(Of(self)->descriptor_, offset, whence);
}

sf_count_t BlockOutput::Read(void* bytes, sf_count_t count, void* self) {
  if (!Of(self)->Flush()) return 0;
  ssize_t got;
  do {
    got = read(Of(self)->descriptor_, bytes, static_cast<std::size_t>(count));
  } while (got < 0 && errno == EINTR);
  return got < 0 ? 0 : got;
}

sf_count_t BlockOutput::Write(const void* bytes, sf_count_t count, void* self) {
  BlockOutput& output = *Of(self);
  const char* next = static_cast<const char*>(bytes);
  std::size_t left = static_cast<std::size_t>(count);
  // A full buffer is flushed at once, so room is at least 1 on each turn: 1500000 bytes into an
  // empty buffer send 1048576 and leave 451424 held.
  while (left > 0) {
    std::size_t room = BlockSize - output.held_.size();
    std::size_t taken = left < room ? left : room;
    output.held_.insert(output.held_.end(), next, next + taken);
    next += taken;
    left -= taken;
    if (output.held_.size() == BlockSize && !output.Flush()) return 0;
  }
  return count;
}

sf_count_t BlockOutput::Tell(void* self) {
  // Nothing is flushed here: with the descriptor at 1048576 and 500 bytes held, the position is
  // 1049076.
  const off_t at = lseek(Of(self)->descriptor_, 0, SEEK_CUR);
  if (at < 0) return -1;
  return at + static_cast<sf_count_t>(Of(self)->held_.size());
}

}  // namespace render
