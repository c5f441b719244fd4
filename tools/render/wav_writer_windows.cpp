// WavWriter on Windows (wav_writer.h): the same file as libsndfile's on
// Linux, written by hand (pcm_wav.h).  An in-place output (standard output,
// a device, a pipe) is held until complete in a temporary file the system
// deletes when it is closed, however the process ends.
#include <windows.h>

#include <io.h>

#include "pcm_wav.h"
#include "system_reason_windows.h"
#include "wav_writer.h"

namespace render {

namespace {

// The size in bytes at which held samples are written out, 1 MiB.
constexpr std::size_t BlockSize = 1 << 20;

HANDLE HandleOf(void* file) { return static_cast<HANDLE>(file); }

std::string LastReason() { return tools::SystemReason(GetLastError()); }

// WriteFile takes a 32-bit count, so a step is at most 1 GiB, and a partial write continues where
// it stopped. A success that wrote nothing counts as a failure, or the loop would never end.
bool WriteWhole(HANDLE file, const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    DWORD step = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD done = 0;
    if (!WriteFile(file, bytes, step, &done, nullptr) || done == 0) {
      return false;
    }
    bytes += done;
    count -= done;
  }
  return true;
}

bool SeekToStart(HANDLE file) {
  LARGE_INTEGER start = {};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

WavWriter::~WavWriter() { Discard(); }

bool WavWriter::Create(const std::string& path, uint32_t rate,
                       std::string* error) {
  if (!output_.Open(path, error)) return false;
  if (output_.Kind() == tools::OutputKind::ReplacedFile) {
    // The handle still belongs to output_. holding_ stays false, so Close forgets it without
    // closing it.
    file_ = reinterpret_cast<HANDLE>(_get_osfhandle(output_.Descriptor()));
  } else if (!CreateHoldingFile(error)) {
    Discard();
    return false;
  }
  rate_ = rate;
  // The header's place; Commit writes it with the sizes.
  const auto header = PcmWavHeader(rate, 0);
  held_.reserve(BlockSize);
  held_.assign(header.begin(), header.end());
  return true;
}

// GetTempFileNameA, called with 0, picks a free name and creates an empty file under it. That is
// why the file is then opened with CREATE_ALWAYS, and why it is deleted by name if the opening
// fails.
bool WavWriter::CreateHoldingFile(std::string* error) {
  char folder[MAX_PATH + 1] = "";
  char name[MAX_PATH + 1] = "";
  if (GetTempPathA(sizeof folder, folder) == 0 ||
      GetTempFileNameA(folder, "tsr", 0, name) == 0) {
    *error = "cannot write " + Path() + ": cannot hold the render in " +
             (folder[0] != '\0' ? folder : "the temporary folder") + ": " +
             LastReason();
    return false;
  }
  HANDLE file = CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot write " + Path() + ": cannot hold the render in " +
             folder + ": " + LastReason();
    // Comes after the message is built, since this call could replace the error that LastReason
    // reads.
    DeleteFileA(name);
    return false;
  }
  file_ = file;
  holding_ = true;
  return true;
}

bool WavWriter::Write(const float* samples, std::size_t frames) {
  if (!Counted(frames)) return false;
  while (frames > 0) {
    // Room in whole samples of two bytes. It is at least one here, because the end of each round
    // flushes a buffer that cannot take another sample. With 1,048,574 bytes held, one sample is
    // taken, the full block is written and the rest go into the emptied buffer.
    std::size_t room = (BlockSize - held_.size()) / 2;
    std::size_t taken = frames < room ? frames : room;
    std::size_t at = held_.size();
    held_.resize(at + 2 * taken);
    PcmBytesOf(samples, taken, held_.data() + at);
    samples += taken;
    frames -= taken;
    if (held_.size() + 2 > BlockSize && !Flush()) return false;
  }
  return true;
}

// The first failure sticks: a lost block would leave a gap, so later flushes are refused and
// error_ keeps the original reason. The buffer is emptied even then.
bool WavWriter::Flush() {
  if (!error_.empty()) return false;
  if (!WriteWhole(HandleOf(file_), held_.data(), held_.size())) {
    error_ = LastReason();
  }
  held_.clear();
  return error_.empty();
}

std::string WavWriter::WriteError() const {
  if (tooLong_) return TooLongError();
  return error_;
}

bool WavWriter::Commit(std::string* error) {
  // When every Write has succeeded, frames_ is at most MaxWavFrames, below 2^31, so the cast loses
  // nothing.
  const auto header = PcmWavHeader(rate_, static_cast<uint32_t>(frames_));
  // The order matters: the last samples go to the end of the file, then the final header goes over
  // the placeholder at its start. A failed flush leaves its reason in error_, while the other two
  // steps leave theirs with the system.
  if (!Flush() || !SeekToStart(HandleOf(file_)) ||
      !WriteWhole(HandleOf(file_), header.data(), header.size())) {
    *error = "cannot write " + Path() + ": " +
             (error_.empty() ? LastReason() : error_);
    Discard();
    return false;
  }
  if (holding_ && !CopyToTarget(error)) {
    Discard();
    return false;
  }
  // The copy is done, so a holding file can go. For a replaced file this only drops the borrowed
  // handle before output_ commits.
  Close();
  return output_.Commit(error) == tools::CommitResult::Committed;
}

bool WavWriter::CopyToTarget(std::string* error) {
  // The header was written last, so the position is just behind it and the copy would miss it.
  if (!SeekToStart(HandleOf(file_))) {
    *error = "cannot write " + Path() +
             ": cannot read the held render: " + LastReason();
    return false;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(HandleOf(file_), buffer.data(),
                  static_cast<DWORD>(buffer.size()), &count, nullptr)) {
      *error = "cannot write " + Path() +
               ": cannot read the held render: " + LastReason();
      return false;
    }
    // A successful read of no bytes marks the end of the file.
    if (count == 0) return true;
    if (!output_.Write(buffer.data(), count, error)) return false;
  }
}

void WavWriter::Discard() {
  Close();
  output_.Discard();
}

// The holding file is the writer's own (its closing deletes it); the
// output's temporary file is the output's.
void WavWriter::Close() {
  if (holding_ && file_ != nullptr) CloseHandle(HandleOf(file_));
  file_ = nullptr;
  holding_ = false;
  // Bytes still held are dropped, not written, so Commit has to flush before it closes.
  held_.clear();
}

}  // namespace render
