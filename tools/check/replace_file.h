// Replacing a file's contents safely: the new contents go to a temporary
// file in the same folder, which then takes the old name in one rename, so
// that a reader sees the old file or the new one and never half of it, and
// a failure leaves the old file as it was.
#pragma once

#include <sys/stat.h>

#include <string>

namespace check {

struct ReplaceResult {
  int error = 0;     // errno of the step that failed, or 0
  std::string step;  // what failed: "create a temporary file in DIR", ...
};

// Writes `contents` under `path`.  With `keep`, the new file gets its mode
// and owner (or the replacement fails); without, the mode a new file gets
// (0666 less the umask).
ReplaceResult ReplaceFile(const std::string& path, const std::string& contents,
                          const struct stat* keep = nullptr);

}  // namespace check
