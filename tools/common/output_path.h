// Where an output's name leads, decided before anything is opened: to a
// descriptor of the process ("-", /dev/stdout, /dev/fd/N) or to a path that
// is not a symbolic link, every link on the way followed.
#pragma once

#include <string>

namespace tools {

struct OutputPath {
  // The process's own descriptor the name stands for, or -1.
  int descriptor = -1;
  // Else the file the name leads to, which may not be there yet (the
  // target of a dangling link, a new name).
  std::string path;
};

// False with `error` set ("too many levels of symbolic links", ...) when
// the name leads nowhere that can be written, or through a link the kernel
// would not follow: one of another user in a sticky folder that every user
// may write, whose owner is neither the folder's nor the caller's.
bool ResolveOutputPath(const std::string& output, OutputPath* resolved,
                       std::string* error);

// "a/b" for "a/b/c", "." for "c", "/" for "/c".
std::string FolderOf(const std::string& path);

}  // namespace tools
