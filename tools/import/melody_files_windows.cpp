// The melody file on Windows (melody_files.h): read as bytes, standard input
// too, with no CR LF made LF.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "melody_files.h"

namespace melody {

bool ReadMelodyFile(const std::string& path, std::string* bytes,
                    std::string* error) {
  bool standardInput = path == "-";
  if (standardInput) _setmode(0, _O_BINARY);
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  bool tooLarge = false;
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes->size() + n > LargestMelodyBytes) {
      tooLarge = true;
      break;
    }
    bytes->append(buffer, n);
  }
  bool failed = !tooLarge && std::ferror(file);
  if (failed) *error = std::strerror(errno);
  if (tooLarge) *error = "larger than the 64 MiB a melody file may have";
  if (!standardInput) std::fclose(file);
  return !failed && !tooLarge;
}

}  // namespace melody
