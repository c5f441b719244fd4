#include "wav_writer.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace render {

namespace {

// What fits below 4 GiB with room for the header.
constexpr int64_t MaxFrames = (int64_t{1} << 31) - 4096;

std::string SystemError(const std::string& path) {
  return "cannot write " + path + ": " + std::strerror(errno);
}

// mkstemp creates the file for its owner only; the finished file gets the
// permissions any new file of the user gets.
void UsualPermissions(int descriptor) {
  mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
}

}  // namespace

WavWriter::~WavWriter() { Discard(); }

bool WavWriter::Create(const std::string& path, uint32_t rate,
                       std::string* error) {
  path_ = path;
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    *error = "cannot write " + path + ": it is a folder";
    return false;
  }
  const std::string pattern = path + ".part-XXXXXX";
  if (pattern.size() >= sizeof temporaryPath_) {
    *error = "cannot write " + path + ": the name is too long";
    return false;
  }
  std::memcpy(temporaryPath_, pattern.c_str(), pattern.size() + 1);
  int descriptor = mkstemp(temporaryPath_);
  if (descriptor < 0) {
    *error = SystemError(path);
    temporaryPath_[0] = '\0';
    return false;
  }
  UsualPermissions(descriptor);
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    *error = "cannot write " + path + ": " + sf_strerror(nullptr);
    close(descriptor);
    Discard();
    return false;
  }
  // The tone peaks far below full scale; should a sample ever exceed it, it
  // is clipped instead of wrapping round.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool WavWriter::Write(const float* samples, std::size_t frames) {
  frames_ += static_cast<int64_t>(frames);
  if (frames_ > MaxFrames) {
    tooLong_ = true;
    return false;
  }
  return sf_writef_float(file_, samples, static_cast<sf_count_t>(frames)) ==
         static_cast<sf_count_t>(frames);
}

std::string WavWriter::WriteError() const {
  if (tooLong_) return "the render is longer than a WAV file can hold";
  return sf_strerror(file_);
}

bool WavWriter::Commit(std::string* error) {
  // Closing writes the header with the final length.
  int failure = sf_close(file_);
  file_ = nullptr;
  if (failure != SF_ERR_NO_ERROR) {
    *error = "cannot write " + path_ + ": " + sf_error_number(failure);
    Discard();
    return false;
  }
  if (rename(temporaryPath_, path_.c_str()) != 0) {
    *error = SystemError(path_);
    Discard();
    return false;
  }
  temporaryPath_[0] = '\0';
  return true;
}

void WavWriter::Discard() {
  Close();
  if (temporaryPath_[0] != '\0') unlink(temporaryPath_);
  temporaryPath_[0] = '\0';
}

void WavWriter::Close() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
}

}  // namespace render
