#include "output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "file_attributes.h"
#include "output_file_shared.h"
#include "output_path.h"
#include "removal_on_signals.h"
#include "shown_name.h"
#include "write_all.h"

namespace tools {

namespace {

// TemporaryName overwrites the last six bytes of this, so the X's must stay at the end and stay
// six.
constexpr const char* TemporarySuffix = ".part-XXXXXX";
constexpr int MostTemporaryNamesTried = 100;

// Continuation bytes have the form 10xxxxxx: of the two bytes C3 A9, only A9 is one.
bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string ShownOutputName(const std::string& output) {
  return output == StandardOutputName ? "standard output" : ShownName(output);
}

// The file the output is, where it is one already.
bool OutputStatus(const std::string& output, struct stat* status) {
  // Asking the descriptor finds the file behind a shell redirection, which has no name here.
  if (output == StandardOutputName) return fstat(STDOUT_FILENO, status) == 0;
  return stat(output.c_str(), status) == 0;
}

// "NAME.part-" and six random letters or digits.
std::string TemporaryName(const std::string& pattern) {
  static const char Letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing NUL: 63 - 2 = 61 is the index of the
  // last of the 62 characters.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
  std::string name = pattern;
  for (std::size_t i = name.size() - 6; i < name.size(); i++) {
    name[i] = Letters[pick(random)];
  }
  return name;
}

// A socket is written through a connection to it.
int ConnectTo(const std::string& path) {
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Equality is refused too, because the copy below includes the closing NUL.
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // EPROTOTYPE means that the socket at this path is of another type, so the next type is tried;
  // another error would be the same for each type and ends the search.
  for (int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
    int descriptor = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return -1;
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address),
                sizeof address) == 0) {
      return descriptor;
    }
    // close may change errno, which the caller turns into the message.
    const int error = errno;
    close(descriptor);
    errno = error;
    if (error != EPROTOTYPE) return -1;
  }
  return -1;
}

// Appends what another program wrote to `from` beyond `offset` to `to`.
void AppendTail(const std::string& from, off_t offset, const std::string& to) {
  int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  // O_APPEND puts each write at the end the file has at that moment, even if another program is
  // adding to it as well.
  int target = open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  char buffer[1 << 16];
  ssize_t count = 0;
  while (source >= 0 && target >= 0 &&
         (count = pread(source, buffer, sizeof buffer, offset)) > 0) {
    if (write(target, buffer, static_cast<std::size_t>(count)) != count) break;
    offset += count;
  }
  if (source >= 0) close(source);
  if (target >= 0) close(target);
}

}  // namespace

bool OutputIsNoInput(const std::string& output,
                     const std::vector<std::string>& inputs, std::string* error,
                     const std::string& inputKind) {
  struct stat out;
  // Written in place, a device or a FIFO loses nothing it holds.
  if (!OutputStatus(output, &out) || !S_ISREG(out.st_mode)) return true;
  for (const std::string& input : inputs) {
    struct stat in;
    if (stat(input.c_str(), &in) != 0) continue;
    if (out.st_dev != in.st_dev || out.st_ino != in.st_ino) continue;
    *error = OutputIsInputMessage(output, input, inputKind);
    return false;
  }
  return true;
}

FileStamp StampOf(const struct stat& status) {
  FileStamp stamp;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file with the same contents, by what the kernel keeps of it;
// the change time is left out, since a rename changes it.
bool SameContents(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified);
}

}  // namespace

// Stricter than SameContents: the change time also shows a new mode or owner, and a write whose
// modification time was set back. It suits the check before a rename, not the one after.
bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return SameContents(a, b) && SameTime(a.changed, b.changed);
}

// An output that was never committed leaves no temporary file behind.
OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& output, std::string* error) {
  // Lets one object be opened again: what an earlier Open left is closed and removed first.
  Discard();
  shownName_ = ShownOutputName(output);
  written_ = 0;
  // Before any temporary file exists.
  RemoveOnEndingSignals();
  OutputPath resolved;
  std::string detail;
  if (!ResolveOutputPath(output, &resolved, &detail)) {
    *error = Failure(detail);
    return false;
  }
  if (resolved.descriptor >= 0) {
    kind_ = OutputKind::InPlace;
    // F_GETFD only asks whether the descriptor is open, so a closed one is reported here and not
    // at the first write.
    if (fcntl(resolved.descriptor, F_GETFD) == -1) {
      *error =
          Failure(resolved.descriptor == STDOUT_FILENO
                      ? "standard output is closed"
                      : "descriptor " + std::to_string(resolved.descriptor) +
                            " is closed");
      return false;
    }
    // ownsDescriptor_ stays false from the Discard above, so neither Flush nor Discard closes a
    // descriptor that belongs to the process.
    descriptor_ = resolved.descriptor;
    return true;
  }
  finalPath_ = resolved.path;
  return OpenReplaced(error);
}

bool OutputFile::OpenReplaced(std::string* error) {
  struct stat status;
  // stat follows symbolic links, so the kind of the file itself decides. ENOENT alone means a new
  // file; another error, such as a folder that may not be searched, is a failure.
  if (stat(finalPath_.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      *error = SystemFailure("");
      return false;
    }
    kind_ = OutputKind::ReplacedFile;
    return CreateTemporary(nullptr, error);
  }
  if (S_ISREG(status.st_mode)) {
    kind_ = OutputKind::ReplacedFile;
    // A file its user may not write is not replaced behind its back.
    if (access(finalPath_.c_str(), W_OK) != 0) {
      *error = SystemFailure("");
      return false;
    }
    return CreateTemporary(&status, error);
  }
  if (S_ISDIR(status.st_mode)) {
    *error = Failure("it is a folder");
    return false;
  }
  return OpenInPlace(status, error);
}

bool OutputFile::OpenInPlace(const struct stat& status, std::string* error) {
  kind_ = OutputKind::InPlace;
  if (S_ISSOCK(status.st_mode)) {
    descriptor_ = ConnectTo(finalPath_);
  } else {
    do {
      // There is no O_CREAT or O_TRUNC, as the node exists already. O_NOCTTY keeps a terminal from
      // becoming the controlling one.
      descriptor_ = open(finalPath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (descriptor_ < 0 && errno == EINTR);
  }
  if (descriptor_ < 0) {
    *error = SystemFailure("");
    return false;
  }
  ownsDescriptor_ = true;
  return true;
}

bool OutputFile::CreateTemporary(const struct stat* existing,
                                 std::string* error) {
  const std::string pattern = TemporaryPattern(finalPath_, NAME_MAX);
  // A new file gets what any new file there gets; a replacement starts
  // private and takes the old file's attributes.
  const mode_t mode = existing != nullptr ? 0600 : 0666;
  for (int tries = 0; tries < MostTemporaryNamesTried; tries++) {
    const std::string name = TemporaryName(pattern);
    EndingSignalsHeld held;
    if (!NameFileToRemove(name)) {
      *error = Failure("the name is too long");
      return false;
    }
    descriptor_ = open(
        name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor_ >= 0) {
      temporaryPath_ = name;
      break;
    }
    NameFileToRemove("");
    if (errno != EEXIST) {
      *error = SystemFailure("cannot create a temporary file in " +
                             tools::ShownName(FolderOf(finalPath_)));
      return false;
    }
  }
  if (descriptor_ < 0) {
    *error = Failure("cannot find a free temporary name in " +
                     tools::ShownName(FolderOf(finalPath_)));
    return false;
  }
  std::string detail;
  if (existing != nullptr &&
      !CopyFileAttributes(finalPath_, *existing, descriptor_, &detail)) {
    *error = Failure("cannot " + detail);
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::Write(const void* bytes, std::size_t count,
                       std::string* error) {
  std::size_t done = 0;
  const int failure = WriteAll(descriptor_, bytes, count, &done);
  written_ += static_cast<off_t>(done);
  if (failure == 0) return true;
  errno = failure;
  *error = SystemFailure("");
  return false;
}

// Afterwards descriptor_ is -1 whatever the result, so no Write may follow.
bool OutputFile::Flush(std::string* error) {
  if (kind_ == OutputKind::InPlace && !ownsDescriptor_) {
    descriptor_ = -1;
    return true;
  }
  // On the disk before the name moves to it: a crash then leaves the old
  // file or the whole new one.
  bool flushed = kind_ == OutputKind::InPlace || fsync(descriptor_) == 0;
  const int descriptor = descriptor_;
  // Cleared before the close, so that the Discard after a failure does not close the same number
  // again.
  descriptor_ = -1;
  ownsDescriptor_ = false;
  // Some file systems report a failed write only at the close, so its result counts as well.
  if (close(descriptor) != 0) flushed = false;
  if (!flushed) *error = SystemFailure("");
  return flushed;
}

// The contents are flushed and closed before the rename; an in-place output has no name to move
// and is finished by then.
CommitResult OutputFile::Commit(std::string* error) {
  if (!Flush(error)) {
    Discard();
    return CommitResult::Failed;
  }
  if (kind_ == OutputKind::InPlace) return CommitResult::Committed;
  EndingSignalsHeld held;
  return Rename(error);
}

// Callers hold an EndingSignalsHeld around this, so that the rename and the clearing of the
// registered name go together.
CommitResult OutputFile::Rename(std::string* error) {
  if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
    *error = SystemFailure("");
    Discard();
    return CommitResult::Failed;
  }
  ForgetTemporary();
  return CommitResult::Committed;
}

// Flushing, the slow step, comes before the check, which keeps the time between check and rename
// short.
CommitResult OutputFile::CommitIfUnchanged(const FileStamp& read,
                                           std::string* error,
                                           FileLease* lease) {
  if (kind_ != OutputKind::ReplacedFile) {
    *error = Failure(
        "it is not a regular file's name, so it cannot be "
        "rewritten in place");
    Discard();
    return CommitResult::Failed;
  }
  if (!Flush(error)) {
    Discard();
    return CommitResult::Failed;
  }
  EndingSignalsHeld held;
  struct stat now;
  // A file that is gone or cannot be examined counts as changed, as does a lease no longer held.
  if (stat(finalPath_.c_str(), &now) != 0 || !SameStamp(StampOf(now), read) ||
      (lease != nullptr && !lease->Held())) {
    Discard();
    return CommitResult::Changed;
  }
  return ExchangeIfUnchanged(read, lease, error);
}

namespace {
constexpr std::chrono::milliseconds LateOpenPause{20};
}  // namespace

// After the exchange the temporary name holds the old file: unchanged, it
// goes; changed between the check and the exchange, it comes back, with
// anything written meanwhile to the new file.
CommitResult OutputFile::ExchangeIfUnchanged(const FileStamp& read,
                                             FileLease* lease,
                                             std::string* error) {
  const char* temporary = temporaryPath_.c_str();
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, finalPath_.c_str(),
                RENAME_EXCHANGE) != 0) {
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      return Rename(error);
    }
    *error = SystemFailure("");
    Discard();
    return CommitResult::Failed;
  }
  // A writer that found the old file by its name just before the exchange
  // breaks the lease only once its open gets that far: the pause lets such
  // an open reach it, so that its lines are not written into a file about
  // to be removed.
  if (lease != nullptr) std::this_thread::sleep_for(LateOpenPause);
  struct stat old;
  if (lstat(temporary, &old) == 0 && SameContents(StampOf(old), read) &&
      (lease == nullptr || lease->Held())) {
    unlink(temporary);
    ForgetTemporary();
    return CommitResult::Committed;
  }
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, finalPath_.c_str(),
                RENAME_EXCHANGE) != 0) {
    *error = SystemFailure(
        "the file changed meanwhile; its old contents, "
        "with that change, are kept as " +
        tools::ShownName(temporaryPath_) + ": cannot put them back");
    ForgetTemporary();
    return CommitResult::Failed;
  }
  // Our own open for writing would wait for our own lease to be let go.
  if (lease != nullptr) lease->Release();
  struct stat mine;
  if (lstat(temporary, &mine) == 0 && mine.st_size > written_) {
    AppendTail(temporaryPath_, written_, finalPath_);
  }
  Discard();
  return CommitResult::Changed;
}

// Can be called at any time and repeatedly, since it leaves no descriptor and no temporary name. A
// temporary file's descriptor is closed because of kind_; ownsDescriptor_ is set only for in-place
// outputs opened here.
void OutputFile::Discard() {
  if (descriptor_ >= 0 &&
      (kind_ == OutputKind::ReplacedFile || ownsDescriptor_)) {
    close(descriptor_);
  }
  descriptor_ = -1;
  ownsDescriptor_ = false;
  EndingSignalsHeld held;
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  ForgetTemporary();
}

// Removes nothing itself; it only ends the claim on the name, once the file has been renamed,
// unlinked or left for the user.
void OutputFile::ForgetTemporary() {
  NameFileToRemove("");
  temporaryPath_.clear();
}

std::string OutputFile::Failure(const std::string& detail) const {
  return "cannot write " + shownName_ + ": " + detail;
}

// `step`: what failed, "" for the write itself; errno says why.
std::string OutputFile::SystemFailure(const std::string& step) const {
  // Read first, because building the strings below could change errno.
  const std::string reason = std::strerror(errno);
  return Failure(step.empty() ? reason : step + ": " + reason);
}

// With nameMax 255 and the 12 bytes of the suffix, a name of 250 bytes is cut to 243. The folder
// part is not counted, since the limit is for one name.
std::string TemporaryPattern(const std::string& finalPath,
                             std::size_t nameMax) {
  const std::size_t slash = finalPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = finalPath.substr(nameStart);
  const std::size_t suffix = std::strlen(TemporarySuffix);
  if (name.size() + suffix > nameMax) {
    std::size_t kept = nameMax > suffix ? nameMax - suffix : 0;
    while (kept > 0 && IsUtf8Continuation(name[kept])) kept--;
    // name[kept] is the first byte dropped. If it continues a character, the cut moves back to
    // that character's first byte, so the character is dropped whole: 243 becomes 242 inside a
    // two-byte one.
    name.resize(kept);
  }
  return finalPath.substr(0, nameStart) + name + TemporarySuffix;
}

}  // namespace tools
