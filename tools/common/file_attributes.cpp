#include "file_attributes.h"

#include <errno.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tools {

namespace {

constexpr const char* AccessListName = "system.posix_acl_access";

bool Failed(const std::string& what, std::string* error) {
  *error = what + ": " + std::strerror(errno);
  return false;
}

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The attribute names of `path`, each ended by a NUL, as listxattr gives
// them; a file system without extended attributes has none.
bool AttributeNames(const std::string& path, std::vector<char>* names) {
  for (;;) {
    ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return Unsupported(errno);
    names->resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    size = llistxattr(path.c_str(), names->data(), names->size());
    if (size >= 0) {
      names->resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
}

bool CopyAttribute(const std::string& path, const char* name, int descriptor) {
  std::vector<char> value;
  for (;;) {
    ssize_t size = lgetxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return errno == ENODATA;  // removed meanwhile
    value.resize(static_cast<std::size_t>(size));
    size = lgetxattr(path.c_str(), name, value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE) return errno == ENODATA;
  }
  if (fsetxattr(descriptor, name, value.data(), value.size(), 0) == 0) {
    return true;
  }
  // One the user may not set (a security label) is kept when the new file
  // has it already.
  const int error = errno;
  std::vector<char> now(value.size() + 1);
  const ssize_t size = fgetxattr(descriptor, name, now.data(), now.size());
  errno = error;
  return size == static_cast<ssize_t>(value.size()) &&
         std::equal(value.begin(), value.end(), now.begin());
}

bool CopyExtendedAttributes(const std::string& path, int descriptor,
                            std::string* error) {
  std::vector<char> names;
  if (!AttributeNames(path, &names)) {
    return Failed("read its extended attributes", error);
  }
  bool accessList = false;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    if (std::strcmp(name, AccessListName) == 0) accessList = true;
    if (!CopyAttribute(path, name, descriptor)) {
      return Failed(std::string("keep its extended attribute ") + name, error);
    }
  }
  if (!accessList && fremovexattr(descriptor, AccessListName) != 0 &&
      errno != ENODATA && !Unsupported(errno)) {
    return Failed("keep it without an access list", error);
  }
  return true;
}

}  // namespace

bool CopyFileAttributes(const std::string& path, const struct stat& status,
                        int descriptor, std::string* error) {
  // The owner first: a change of owner clears the set-user-ID and
  // set-group-ID bits and file capabilities, which come back after it.
  struct stat now;
  if (fstat(descriptor, &now) != 0) return Failed("read its status", error);
  if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid) &&
      fchown(descriptor, status.st_uid, status.st_gid) != 0) {
    return Failed("keep its owner and group", error);
  }
  if (!CopyExtendedAttributes(path, descriptor, error)) return false;
  // Under an access list the mode's group bits are the list's mask: setting
  // the mode sets the same mask again.
  if (fchmod(descriptor, status.st_mode & 07777) != 0) {
    return Failed("keep its mode", error);
  }
  return true;
}

}  // namespace tools
