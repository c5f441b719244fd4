// WriteAll on Windows (write_all.h): the C library's write, continued where
// it was cut short; Windows has no non-blocking console or pipe to wait for.
#include <errno.h>
#include <io.h>

#include "write_all.h"

namespace tools {

int WriteAll(int descriptor, const void* bytes, std::size_t count,
             std::size_t* written) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t done = 0;
  int error = 0;
  while (done < count) {
    std::size_t left = count - done;
    unsigned step =
        left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
    int result = _write(descriptor, next + done, step);
    if (result <= 0) {
      error = result == 0 ? EIO : errno;
      break;
    }
    done += static_cast<std::size_t>(result);
  }
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace tools
