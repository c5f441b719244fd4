/*
 * Sorts an output name into one of two ways of writing: a regular or not yet existing file gets a
 * final path to be renamed onto, anything else a descriptor to write through. OutputIsNotScript
 * compares file identities and opens nothing. TemporaryPattern only builds a string; creating the
 * file and renaming it are left to the caller.
 */
#include "output_target.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace render {

namespace {

// mkstemp requires the pattern to end in six X characters, which it replaces.
constexpr const char* TemporarySuffix = ".part-XXXXXX";

// Reads errno, so it has to be called before another system call can change it.
std::string SystemError(const std::string& shown) {
  return "cannot write " + shown + ": " + std::strerror(errno);
}

// The status of the output: standard output's descriptor for "-", else
// the file the name leads to.
bool OutputStatus(const std::string& output, struct stat* status) {
  if (output == StandardOutputName) return fstat(STDOUT_FILENO, status) == 0;
  return stat(output.c_str(), status) == 0;
}

// A symbolic link to a regular file: the file is replaced, the link kept.
std::string FileBehind(const std::string& output) {
  // lstat looks at the link itself, where stat would follow it and never report one.
  struct stat link;
  if (lstat(output.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    return output;
  }
  char* resolved = realpath(output.c_str(), nullptr);
  if (resolved == nullptr) return output;
  std::string path = resolved;
  // With a null second argument realpath allocates the result, which is freed once copied.
  free(resolved);
  return path;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool OutputIsNotScript(const std::string& output, const std::string& script,
                       std::string* error) {
  struct stat out;
  struct stat in;
  // If either file has no status, as with an output not yet created, there is no identity to
  // compare and the output is accepted.
  if (!OutputStatus(output, &out) || stat(script.c_str(), &in) != 0) {
    return true;
  }
  // Device and inode together identify a file whatever name leads to it.
  if (out.st_dev != in.st_dev || out.st_ino != in.st_ino) return true;
  *error = "the output " +
           (output == StandardOutputName ? std::string("(standard output)")
                                         : output) +
           " is the script " + script +
           " itself; writing it would destroy the script: give another "
           "output";
  return false;
}

bool OpenOutputTarget(const std::string& output, OutputTarget* target,
                      std::string* error) {
  if (output == StandardOutputName) {
    target->kind = OutputKind::InPlace;
    target->descriptor = STDOUT_FILENO;
    target->shownName = "standard output";
    return true;
  }
  target->shownName = output;
  struct stat status;
  // A failed stat counts as a name not yet there; nothing is opened for it here.
  if (stat(output.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
    target->kind = OutputKind::ReplacedFile;
    target->finalPath = FileBehind(output);
    return true;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = "cannot write " + output + ": it is a folder";
    return false;
  }
  target->kind = OutputKind::InPlace;
  do {
    target->descriptor = open(output.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (target->descriptor < 0 && errno == EINTR);
  if (target->descriptor < 0) {
    *error = SystemError(output);
    return false;
  }
  return true;
}

std::string TemporaryPattern(const std::string& finalPath,
                             std::size_t nameMax) {
  const std::size_t slash = finalPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = finalPath.substr(nameStart);
  const std::size_t suffix = std::strlen(TemporarySuffix);
  if (name.size() + suffix > nameMax) {
    // The subtraction is unsigned, hence the guard for a `nameMax` below the suffix's 12 bytes.
    // With 21, 9 bytes are kept; if byte 9 continues a character, the cut moves back to 8.
    std::size_t kept = nameMax > suffix ? nameMax - suffix : 0;
    while (kept > 0 && IsUtf8Continuation(name[kept])) kept--;
    name.resize(kept);
  }
  return finalPath.substr(0, nameStart) + name + TemporarySuffix;
}

}  // namespace render
