/*
 * Builds the new file completely under a temporary name, with its mode and owner set and its data
 * synced, before the rename makes it visible. Each step returns the errno of its failure, and once
 * the temporary file exists a failure also removes it.
 */
#include "replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace check {

namespace {

// Gives "a" for "a/b", "/" for "/b" and "." for a bare "b".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ReplaceResult Failed(std::string step) { return {errno, std::move(step)}; }

bool WriteAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    // One write may take only part of the data, so the next starts where it stopped.
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

mode_t NewFileMode() {
  // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The temporary file's mode and owner before it takes the name.
ReplaceResult SetAttributes(int fd, const struct stat* keep) {
  if (keep == nullptr) {
    if (fchmod(fd, NewFileMode()) != 0) return Failed("set its mode");
    return {};
  }
  // The owner is set before the mode because a change of owner can clear the set-user-ID and
  // set-group-ID bits.
  if (fchown(fd, keep->st_uid, keep->st_gid) != 0) {
    return Failed("keep its owner and group");
  }
  if (fchmod(fd, keep->st_mode & 07777) != 0) return Failed("keep its mode");
  return {};
}

ReplaceResult WriteTemporary(int fd, const std::string& contents,
                             const struct stat* keep) {
  if (!WriteAll(fd, contents)) return Failed("write the new contents");
  ReplaceResult attributes = SetAttributes(fd, keep);
  if (attributes.error != 0) return attributes;
  // Without this a crash after the rename could leave the name on a file whose data never reached
  // the disk.
  if (fsync(fd) != 0) return Failed("write the new contents to the disk");
  return {};
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, const std::string& contents,
                          const struct stat* keep) {
  std::string folder = FolderOf(path);
  // A rename cannot cross file systems, so the temporary file shares the target's folder.
  std::string pattern = folder + "/." + BaseOf(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return Failed("create a temporary file in " + folder);
  ReplaceResult result = WriteTemporary(fd, contents, keep);
  if (close(fd) != 0 && result.error == 0) {
    result = Failed("write the new contents");
  }
  if (result.error == 0 && rename(name.data(), path.c_str()) != 0) {
    result = Failed("rename the new file to its name");
  }
  if (result.error != 0) {
    int error = result.error;
    unlink(name.data());
    result.error = error;
  }
  return result;
}

}  // namespace check
