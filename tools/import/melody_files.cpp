#include "melody_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace melody {

namespace {

std::string Reason() { return std::strerror(errno); }

bool WriteAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(descriptor, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A symbolic link is kept: the file it names is replaced.
std::string FileBehind(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string file = resolved;
  free(resolved);
  return file;
}

// The mode of the file replaced, or what the umask leaves of rw-rw-rw-.
mode_t ModeFor(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) return status.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A FIFO or a device is written as it is: it cannot be replaced.
bool WriteInPlace(const std::string& path, const std::string& text,
                  std::string* error) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  bool done = descriptor >= 0 && WriteAll(descriptor, text);
  if (!done) *error = Reason();
  if (descriptor >= 0 && close(descriptor) != 0 && done) {
    done = false;
    *error = Reason();
  }
  return done;
}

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
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(descriptor, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes->size() + n > LargestMelodyBytes) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  if (n < 0) *error = Reason();
  if (n > 0) *error = "larger than the 64 MiB a melody file may have";
  if (!standardInput) close(descriptor);
  return n == 0;
}

bool SameFile(const std::string& input, const std::string& output) {
  struct stat in;
  struct stat out;
  bool inRead = input == "-" ? fstat(STDIN_FILENO, &in) == 0
                             : stat(input.c_str(), &in) == 0;
  bool outRead = output == "-" ? fstat(STDOUT_FILENO, &out) == 0
                               : stat(output.c_str(), &out) == 0;
  return inRead && outRead && S_ISREG(in.st_mode) && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

bool WriteScriptFile(const std::string& path, const std::string& text,
                     std::string* error) {
  if (path == "-") {
    if (WriteAll(STDOUT_FILENO, text)) return true;
    *error = Reason();
    return false;
  }
  std::string target = FileBehind(path);
  struct stat status;
  if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    return WriteInPlace(target, text, error);
  }
  std::string temporary = target + ".part-XXXXXX";
  int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    *error = Reason();
    return false;
  }
  bool done = WriteAll(descriptor, text) &&
              fchmod(descriptor, ModeFor(target)) == 0 &&
              fsync(descriptor) == 0;
  if (!done) *error = Reason();
  if (close(descriptor) != 0 && done) {
    done = false;
    *error = Reason();
  }
  if (done && rename(temporary.c_str(), target.c_str()) != 0) {
    done = false;
    *error = Reason();
  }
  if (!done) unlink(temporary.c_str());
  return done;
}

}  // namespace melody
