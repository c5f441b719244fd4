/*
 * Turns float samples into a WAV file through libsndfile, whose bytes go through a BlockOutput to
 * a descriptor: the output's own temporary file, or an unnamed holding file when the output is
 * written in place. Create must succeed before Write or Commit is called. Commit finishes the
 * file, copies a held render to its target and then commits the output. Once the output is open, a
 * failure in Create or Commit discards everything, while a failed Write leaves that to the caller.
 */
#include "wav_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "removal_on_signals.h"

namespace render {

namespace {

// An empty TMPDIR counts as unset.
std::string HoldingFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// A file without a name, gone with the process however it ends.
int UnnamedFile(const std::string& folder) {
  // Open for reading as well as writing, because CopyToTarget reads the render back through the
  // same descriptor.
  int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor >= 0) return descriptor;
  // A file system without O_TMPFILE: a name removed at once.
  std::string pattern = folder + "/tonescript-render-XXXXXX";
  // The file has a name between mkstemp and unlink, and a process ended there would leave it
  // behind, so this object spans both calls.
  tools::EndingSignalsHeld held;
  descriptor = mkstemp(pattern.data());
  if (descriptor >= 0) unlink(pattern.c_str());
  return descriptor;
}

}  // namespace

WavWriter::~WavWriter() { Discard(); }

bool WavWriter::Create(const std::string& path, uint32_t rate,
                       std::string* error) {
  if (!output_.Open(path, error)) return false;
  if (output_.Kind() == tools::OutputKind::ReplacedFile) {
    // This descriptor is borrowed from output_. holding_ stays false, which keeps Commit and
    // Discard from closing it.
    descriptor_ = output_.Descriptor();
  } else if (!CreateHoldingFile(error)) {
    Discard();
    return false;
  }
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // The descriptor stays open after sf_close: a held render is copied
  // from it.
  blocks_.emplace(descriptor_);
  // libsndfile keeps the pointer to blocks_ until sf_close, so blocks_ must stay in place and
  // outlive file_.
  file_ = sf_open_virtual(BlockOutput::Calls(), SFM_WRITE, &info, &*blocks_);
  if (file_ == nullptr) {
    *error = "cannot write " + Path() + ": " + sf_strerror(nullptr);
    Discard();
    return false;
  }
  // The tone peaks far below full scale; should a sample ever exceed it, it
  // is clipped instead of wrapping round.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool WavWriter::CreateHoldingFile(std::string* error) {
  const std::string folder = HoldingFolder();
  descriptor_ = UnnamedFile(folder);
  if (descriptor_ < 0) {
    *error = "cannot write " + Path() + ": cannot hold the render in " +
             folder + ": " + std::strerror(errno);
    return false;
  }
  holding_ = true;
  return true;
}

bool WavWriter::Write(const float* samples, std::size_t frames) {
  // Counting comes first, so samples beyond the limit never reach libsndfile. The channel is
  // single, so a frame is one sample.
  if (!Counted(frames)) return false;
  return sf_writef_float(file_, samples, static_cast<sf_count_t>(frames)) ==
         static_cast<sf_count_t>(frames);
}

std::string WavWriter::WriteError() const {
  // The most specific reason comes first: a refused length is no system error, and the block
  // writer's own error says more than libsndfile's general text.
  if (tooLong_) return TooLongError();
  if (blocks_ && !blocks_->Error().empty()) return blocks_->Error();
  return sf_strerror(file_);
}

bool WavWriter::Commit(std::string* error) {
  // Closing writes the header with the final length.
  int failure = sf_close(file_);
  // Cleared at once, so that a Discard below does not close it a second time.
  file_ = nullptr;
  // The header, written last, is still held.
  if (!blocks_->Flush()) {
    *error = "cannot write " + Path() + ": " + blocks_->Error();
    Discard();
    return false;
  }
  // Checked after the flush, so that a system error held by blocks_ is reported first. The handle
  // is gone by now, so the text comes from the error number.
  if (failure != SF_ERR_NO_ERROR) {
    *error = "cannot write " + Path() + ": " + sf_error_number(failure);
    Discard();
    return false;
  }
  if (holding_ && !CopyToTarget(error)) {
    Discard();
    return false;
  }
  if (holding_) close(descriptor_);
  descriptor_ = -1;
  holding_ = false;
  return output_.Commit(error) == tools::CommitResult::Committed;
}

bool WavWriter::CopyToTarget(std::string* error) {
  // Writing left the offset elsewhere, and the copy must start with the header.
  if (lseek(descriptor_, 0, SEEK_SET) != 0) {
    *error = "cannot write " + Path() +
             ": cannot read the held render: " + std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t count = read(descriptor_, buffer.data(), buffer.size());
    // A signal came before any byte was read, so the read is simply tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *error = "cannot write " + Path() +
               ": cannot read the held render: " + std::strerror(errno);
      return false;
    }
    if (count == 0) return true;
    if (!output_.Write(buffer.data(), static_cast<std::size_t>(count), error)) {
      return false;
    }
  }
}

// Can be called repeatedly, as the destructor does after a Commit or an earlier Discard. Close has
// to come first, because sf_close may still write to the descriptor.
void WavWriter::Discard() {
  Close();
  if (holding_ && descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  holding_ = false;
  output_.Discard();
}

void WavWriter::Close() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  blocks_.reset();
}

}  // namespace render
