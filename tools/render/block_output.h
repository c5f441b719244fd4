// The way the render's samples reach the file: libsndfile writes through
// this block buffer, which goes to the descriptor in blocks of 1 MiB, not
// in a write call for every wait of the script (one a line).
#pragma once

#include <sndfile.h>

#include <string>
#include <vector>

namespace render {

class BlockOutput {
 public:
  static constexpr std::size_t BlockSize = 1 << 20;

  explicit BlockOutput(int descriptor);
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // The calls to give sf_open_virtual with this object as its user data.
  static SF_VIRTUAL_IO* Calls();

  // Writes what is held; false once a write failed.
  bool Flush();
  // Why the first write failed ("" while none did).
  const std::string& Error() const { return error_; }

 private:
  static sf_count_t FileLength(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* bytes, sf_count_t count, void* self);
  static sf_count_t Write(const void* bytes, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  int descriptor_;
  std::vector<char> held_;
  std::string error_;
};

}  // namespace render
