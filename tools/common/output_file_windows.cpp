// The tools' output file on Windows (output_file.h): a regular file is
// written under "NAME.part-XXXXXX" in the same folder and takes the name in
// one MoveFileEx once complete, so that a failed or interrupted run never
// leaves half a file under the name given; standard output, a device ("NUL",
// "CON") or a pipe is written in place.  What Windows has no counterpart of
// is left out: a replaced file gets the folder's rights, as any new file
// there does, not the old one's (Windows keeps its rights on the folder's
// inheritance, not in a mode); and the rewrite of a file read
// (CommitIfUnchanged) fails, since no tool that rewrites is built here.
#include <windows.h>
// _open_osfhandle, _setmode, after windows.h.
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <random>

#include "output_file.h"
#include "output_file_shared.h"
#include "shown_name.h"
#include "system_reason_windows.h"

namespace tools {

namespace {

// The temporary file a Ctrl-C or the console's closing leaves behind is
// removed by the console's control handler: at most one at a time.
char pendingRemoval[MAX_PATH + 1];

BOOL WINAPI RemoveOnBreak(DWORD) {
  if (pendingRemoval[0] != '\0') DeleteFileA(pendingRemoval);
  return FALSE;  // And the process ends as it would.
}

void NameFileToRemove(const std::string& path) {
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(RemoveOnBreak, TRUE);
  std::strncpy(pendingRemoval, path.c_str(), MAX_PATH);
}

// The system's reason for the last failure, as a phrase.
std::string Reason(DWORD code = GetLastError()) { return SystemReason(code); }

std::string ShownOutputName(const std::string& output) {
  return output == StandardOutputName ? "standard output" : ShownName(output);
}

// The file behind `handle`, where it is a file on a disk.
bool DiskFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
  return GetFileType(handle) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(handle, information) &&
         !(information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileOfName(const std::string& name,
                BY_HANDLE_FILE_INFORMATION* information) {
  HANDLE file = CreateFileA(
      name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool found = DiskFile(file, information);
  CloseHandle(file);
  return found;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a,
              const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/:");
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string TemporaryName(const std::string& finalPath) {
  static std::mt19937 random{std::random_device{}() ^ GetCurrentProcessId() ^
                             GetTickCount()};
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = finalPath + ".part-";
  for (int i = 0; i < 6; ++i) name += letters[random() % 62];
  return name;
}

}  // namespace

bool OutputIsNoInput(const std::string& output,
                     const std::vector<std::string>& inputs, std::string* error,
                     const std::string& inputKind) {
  BY_HANDLE_FILE_INFORMATION out;
  // Written in place, a device or a pipe loses nothing it holds.
  bool isFile = output == StandardOutputName
                    ? DiskFile(GetStdHandle(STD_OUTPUT_HANDLE), &out)
                    : FileOfName(output, &out);
  if (!isFile) return true;
  for (const std::string& input : inputs) {
    BY_HANDLE_FILE_INFORMATION in;
    if (!FileOfName(input, &in) || !SameFile(in, out)) continue;
    *error = OutputIsInputMessage(output, input, inputKind);
    return false;
  }
  return true;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& output, std::string* error) {
  Discard();
  shownName_ = ShownOutputName(output);
  written_ = 0;
  if (output == StandardOutputName) {
    kind_ = OutputKind::InPlace;
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr ||
        GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE) {
      *error = Failure("standard output is closed");
      return false;
    }
    // The bytes as they are: no LF made CR LF.
    _setmode(1, _O_BINARY);
    descriptor_ = 1;
    return true;
  }
  DWORD attributes = GetFileAttributesA(output.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = Failure("it is a folder");
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY)) {
    *error = Failure(Reason(ERROR_ACCESS_DENIED));
    return false;
  }
  HANDLE existing =
      CreateFileA(output.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  bool device = existing != INVALID_HANDLE_VALUE &&
                GetFileType(existing) != FILE_TYPE_DISK;
  if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
  if (device) {
    HANDLE handle = CreateFileA(output.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = Failure(Reason());
      return false;
    }
    kind_ = OutputKind::InPlace;
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    ownsDescriptor_ = true;
    return true;
  }
  kind_ = OutputKind::ReplacedFile;
  finalPath_ = output;
  return OpenReplaced(error);
}

bool OutputFile::OpenReplaced(std::string* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(finalPath_);
    HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      std::string folder = FolderOf(finalPath_);
      *error = Failure("cannot create a file in " +
                       (folder.empty() ? std::string("the current folder")
                                       : tools::ShownName(folder)) +
                       ": " + Reason());
      return false;
    }
    temporaryPath_ = name;
    NameFileToRemove(name);
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    ownsDescriptor_ = true;
    return true;
  }
  *error = Failure("no free temporary name beside it");
  return false;
}

bool OutputFile::Write(const void* bytes, std::size_t count,
                       std::string* error) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    DWORD step = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD done = 0;
    if (!WriteFile(handle, at, step, &done, nullptr) || done == 0) {
      *error = Failure(Reason());
      return false;
    }
    at += done;
    count -= done;
    written_ += done;
  }
  return true;
}

CommitResult OutputFile::Commit(std::string* error) {
  if (descriptor_ < 0) {
    *error = Failure("it was not opened");
    return CommitResult::Failed;
  }
  if (kind_ == OutputKind::InPlace) {
    if (ownsDescriptor_) _close(descriptor_);
    descriptor_ = -1;
    ownsDescriptor_ = false;
    return CommitResult::Committed;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
  bool flushed = FlushFileBuffers(handle) != 0;
  DWORD code = GetLastError();
  _close(descriptor_);
  descriptor_ = -1;
  ownsDescriptor_ = false;
  if (!flushed) {
    *error = Failure(Reason(code));
    Discard();
    return CommitResult::Failed;
  }
  if (!MoveFileExA(temporaryPath_.c_str(), finalPath_.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *error = Failure(Reason());
    Discard();
    return CommitResult::Failed;
  }
  temporaryPath_.clear();
  pendingRemoval[0] = '\0';
  return CommitResult::Committed;
}

CommitResult OutputFile::CommitIfUnchanged(const FileStamp&, std::string* error,
                                           FileLease*) {
  *error = Failure("a rewrite in place is not built on Windows");
  Discard();
  return CommitResult::Failed;
}

void OutputFile::Discard() {
  if (descriptor_ >= 0 && ownsDescriptor_) _close(descriptor_);
  descriptor_ = -1;
  ownsDescriptor_ = false;
  if (!temporaryPath_.empty()) DeleteFileA(temporaryPath_.c_str());
  temporaryPath_.clear();
  pendingRemoval[0] = '\0';
}

std::string OutputFile::Failure(const std::string& detail) const {
  return "cannot write " + shownName_ + ": " + detail;
}

}  // namespace tools
