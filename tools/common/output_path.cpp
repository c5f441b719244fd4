#include "output_path.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "shown_name.h"

namespace tools {

namespace {

// As the kernel allows in one path.
constexpr int MostLinksFollowed = 40;

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's descriptor folder ("/proc/self/fd", "/dev/fd", a thread's)
// as the kernel names it once resolved.
bool IsOwnDescriptorFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string real = resolved;
  free(resolved);
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  const std::string tail = "/fd";
  return real.compare(0, own.size(), own) == 0 && real.size() > tail.size() &&
         real.compare(real.size() - tail.size(), tail.size(), tail) == 0;
}

// N for a name such as /dev/stdout's target /proc/self/fd/N: that
// descriptor, not the file it has open, is the output.
int DescriptorNamed(const std::string& path) {
  const std::string base = BaseOf(path);
  if (!AllDigits(base) || base.size() > 9) return -1;
  if (!IsOwnDescriptorFolder(FolderOf(path))) return -1;
  return std::atoi(base.c_str());
}

bool LinkTarget(const std::string& link, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target->assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The kernel's protected_symlinks rule, kept here too since the links are
// followed here and not by the kernel: in a sticky folder every user may
// write (/tmp), a link is followed only when its owner is the folder's or
// the caller's.  Anyone may plant a link there, so another user's link
// may lead to a file of the caller's that it was never meant to replace.
bool SafeToFollow(const std::string& link, const struct stat& status,
                  std::string* error) {
  const std::string folder = FolderOf(link);
  struct stat shared;
  if (stat(folder.c_str(), &shared) != 0) return true;
  const bool open = (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH);
  if (!open || status.st_uid == shared.st_uid || status.st_uid == geteuid()) {
    return true;
  }
  *error = "the symbolic link " + ShownName(link) +
           " belongs to another user (uid " + std::to_string(status.st_uid) +
           ") and lies in " + ShownName(folder) +
           ", a sticky folder every user may write: such a link is not "
           "followed, as the system's protected_symlinks rule does not "
           "follow it";
  return false;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ResolveOutputPath(const std::string& output, OutputPath* resolved,
                       std::string* error) {
  if (output == "-") {
    resolved->descriptor = STDOUT_FILENO;
    return true;
  }
  std::string path = output;
  for (int links = 0; links <= MostLinksFollowed; links++) {
    resolved->descriptor = DescriptorNamed(path);
    if (resolved->descriptor >= 0) return true;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      // Not there (yet) or not a link: the open or the creation says
      // what is wrong, if anything.
      resolved->path = path;
      return true;
    }
    if (!SafeToFollow(path, status, error)) return false;
    std::string target;
    if (!LinkTarget(path, &target)) {
      *error = std::strerror(errno);
      return false;
    }
    path = !target.empty() && target[0] == '/' ? target
                                               : FolderOf(path) + "/" + target;
  }
  *error = std::strerror(ELOOP);
  return false;
}

}  // namespace tools
