// What a replaced file keeps besides its contents: its owner and group, its
// mode, its extended attributes and its access list (stored as the
// extended attribute system.posix_acl_access, so copied with the others).
#pragma once

#include <sys/stat.h>

#include <string>

namespace tools {

// Gives the new file open on `descriptor` the owner, group, mode, extended
// attributes and access list of the regular file at `path` (no symbolic
// link), whose status is `status`.  An access list the new file took from
// its folder's default list is removed when the old file has none.  False
// with `error` set ("keep its owner and group: Operation not permitted")
// when any of them cannot be kept.
bool CopyFileAttributes(const std::string& path, const struct stat& status,
                        int descriptor, std::string* error);

}  // namespace tools
