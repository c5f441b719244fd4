// A read lease on a file: while it is held, no other program has opened the
// file for writing since it was taken.  A program that opens it for writing
// meanwhile waits in its open until the lease is let go (or, at the latest,
// the system's lease break time, /proc/sys/fs/lease-break-time), and the
// lease shows it as no longer held.  A rewrite that checks its lease before
// and after it renames its new file into place thus knows that no other
// program's write went to the old copy.
#pragma once

namespace tools {

class FileLease {
 public:
  FileLease() = default;
  ~FileLease();
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;

  // Takes the lease on `descriptor`, a regular file opened read-only.
  // False when the system refuses it (another program has the file open for
  // writing, a file of another user, a file system without leases): the
  // caller then relies on the file's status alone.
  bool Take(int descriptor);

  // True while the lease is held and no other program has opened the file
  // for writing since it was taken.
  bool Held() const;

  // Lets it go: a program waiting in its open goes on.
  void Release();

 private:
  int descriptor_ = -1;
};

}  // namespace tools
