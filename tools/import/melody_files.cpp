/*
 * Reads a file or standard input through POSIX calls, in blocks of up to 64 KiB, into the caller's
 * string. The last count read decides the result: 0 is the end of the data, a negative one a
 * failed read, a positive one a block that would pass the limit.
 */
#include "melody_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace melody {

namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool ReadMelodyFile(const std::string& path, std::string* bytes,
                    std::string* error) {
  bool standardInput = path == "-";
  int descriptor =
      standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    *error = Reason();
    return false;
  }
  // A file's size known, its bytes take no more room than that.
  struct stat status;
  // A pipe has no size to go by, and one over the limit reserves nothing.
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::size_t>(status.st_size) <= LargestMelodyBytes) {
    bytes->reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(descriptor, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    // The sign is tested first: a negative count added to the unsigned size would wrap.
    if (n < 0 || bytes->size() + n > LargestMelodyBytes) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  // The reason is taken before close, which may change errno.
  if (n < 0) *error = Reason();
  if (n > 0) *error = "larger than the 64 MiB a melody file may have";
  if (!standardInput) close(descriptor);
  return n == 0;
}

}  // namespace melody
