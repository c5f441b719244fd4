// The one way the tools write a user's file.  Nothing the user has is lost
// by it: an output that is one of the tool's own inputs is refused before
// anything is touched; a regular file is replaced whole or not at all; a
// failure to write, flush or close is reported, standard output included.
//
// What an output name leads to:
//   "-"                      standard output, written in place;
//   /dev/stdout, /dev/fd/N   that descriptor of the process, in place;
//   a symbolic link          followed (also when dangling): the link stays
//                            and the file it names is written; but refused
//                            in a sticky folder every user may write
//                            (/tmp) when another user made it, neither the
//                            folder's owner nor the caller, as the kernel's
//                            protected_symlinks rule refuses it;
//   a device, a FIFO         opened and written in place (a FIFO's open
//                            waits for its reader);
//   a socket                 connected to and written in place;
//   a folder                 refused;
//   a file its user may not  refused, as the shell's > refuses it;
//   write
//   a regular file, or a     written under a temporary name in the same
//   name not yet there       folder ("NAME.part-XXXXXX"), which takes the
//                            name in one rename once complete: a reader
//                            sees the old file or the new one, never half.
//                            A replaced file keeps its mode, owner, group,
//                            extended attributes and access list; a new one
//                            gets what any new file there gets (umask,
//                            the folder's default access list).
// The temporary file is removed on a failure, on Discard, and on every
// catchable signal that ends the process (removal_on_signals.h), whose
// handlers are installed before it exists.  A program that holds the old
// file open keeps writing to the old copy, which the rename unlinks.
//
// For a whole output in memory, WriteWholeOutput is all a tool needs:
//
//   std::string message;
//   switch (tools::WriteWholeOutput(out, text, {script}, &message)) {
//     case tools::WriteResult::Written: return 0;
//     case tools::WriteResult::Refused:  // the output is an input
//     case tools::WriteResult::Failed:
//       std::fprintf(stderr, "PROGRAM: %s\n", message.c_str());
//       return 2;
//   }
//
// A tool that writes as it goes uses OutputFile: Open, Write..., Commit (or
// Discard); one that rewrites a file it read commits with
// CommitIfUnchanged, so that a change another program made meanwhile is
// never lost.  A tool that ignores SIGXFSZ before the first Open gets a
// file-size limit as a failed write ("File too large") instead of its end.
// Messages are whole sentences to follow "PROGRAM: ", naming the output as the
// user gave it, shown as every name is (shown_name.h; "standard output" for
// "-"): "cannot write out.svg: No space left on device".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "file_lease.h"

namespace tools {

// The name "-" given as an output.
constexpr const char* StandardOutputName = "-";

// False, with `error` set, when `output` is one of `inputs` by any name: the
// same name, "./" spellings, a hard link, a symbolic link, or "-" and
// /dev/stdout when standard output is that file (compared by device and
// inode).  An input or output not there yet is none of the others, and
// neither is an output that is not a regular file: written in place, a
// device or a FIFO loses nothing.  `inputKind` names the inputs in the
// message: "the output out.svg is the script page.ra itself; ...".
bool OutputIsNoInput(const std::string& output,
                     const std::vector<std::string>& inputs, std::string* error,
                     const std::string& inputKind = "input");

enum class WriteResult {
  Written,
  Refused,  // the output is one of the inputs; nothing was touched
  Failed,   // it could not be written; a replaced file is left as it was
};

// Writes `contents` whole to `output` as described above, refusing any of
// `inputs` as the output (OutputIsNoInput).  `message` says why when not
// Written.
WriteResult WriteWholeOutput(const std::string& output,
                             std::string_view contents,
                             const std::vector<std::string>& inputs,
                             std::string* message,
                             const std::string& inputKind = "input");

// What identifies a file's contents as they were read: a rewrite takes
// the name only while the file there still has these.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  struct timespec changed = {};
};
FileStamp StampOf(const struct stat& status);
bool SameStamp(const FileStamp& a, const FileStamp& b);

enum class OutputKind {
  ReplacedFile,  // a temporary file, renamed into place by Commit
  InPlace,       // a descriptor written as it goes
};

enum class CommitResult {
  Committed,
  // CommitIfUnchanged: the file changed after it was read; it is left as
  // the other program left it and the temporary file is removed.
  Changed,
  Failed,
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Decides where `output` goes and opens it: for a regular file, creates
  // the temporary file with the kept attributes.  False with `error` set
  // when it cannot be written (nothing is left behind then).
  bool Open(const std::string& output, std::string* error);

  OutputKind Kind() const { return kind_; }
  // Where the bytes go: the temporary file, which may be seeked and read
  // back, or the in-place output.
  int Descriptor() const { return descriptor_; }
  // The output as messages name it: the name given, or "standard output".
  const std::string& ShownName() const { return shownName_; }
  // ReplacedFile: the name the file takes, symbolic links followed.
  const std::string& FinalPath() const { return finalPath_; }

  // Writes all of `bytes` at the descriptor's offset, waiting for an
  // output that is not ready.  False with `error` set on a failure.
  bool Write(const void* bytes, std::size_t count, std::string* error);

  // Flushes and closes the temporary file and gives it the final name, or
  // closes an in-place output the tool opened (standard output stays open).
  CommitResult Commit(std::string* error);

  // Commit for a rewrite of the file read with `read`: the temporary file
  // takes the name only while the file there is still that one, with the
  // same size and times, and, given a `lease` taken before the read, while
  // it is held (file_lease.h); else nothing is renamed and the result is
  // Changed.  The rename is an exchange where the file system allows, which
  // undoes a change made between the check and the rename (and lets go of
  // the lease to move back what was written meanwhile).  Failed for an
  // in-place output, which cannot be rewritten so.
  CommitResult CommitIfUnchanged(const FileStamp& read, std::string* error,
                                 FileLease* lease = nullptr);

  // Closes what Open opened and removes the temporary file.
  void Discard();

 private:
  bool OpenReplaced(std::string* error);
  bool OpenInPlace(const struct stat& status, std::string* error);
  bool CreateTemporary(const struct stat* existing, std::string* error);
  bool Flush(std::string* error);
  CommitResult Rename(std::string* error);
  CommitResult ExchangeIfUnchanged(const FileStamp& read, FileLease* lease,
                                   std::string* error);
  std::string Failure(const std::string& detail) const;
  std::string SystemFailure(const std::string& step) const;
  void ForgetTemporary();

  OutputKind kind_ = OutputKind::ReplacedFile;
  int descriptor_ = -1;
  bool ownsDescriptor_ = false;
  std::string shownName_;
  std::string finalPath_;
  std::string temporaryPath_;
  off_t written_ = 0;
};

// The pattern of the temporary file for `finalPath`: "NAME.part-XXXXXX"
// beside it, with NAME cut (on a character boundary of UTF-8) so that the
// whole stays within `nameMax` bytes.
std::string TemporaryPattern(const std::string& finalPath, std::size_t nameMax);

}  // namespace tools
