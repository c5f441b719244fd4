// The output file: written under a temporary name next to the final one
// and renamed only when complete, so that a failed or interrupted render
// never leaves a half-written file under the name the user gave.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

#include "render_session.h"

namespace render {

// 16-bit PCM WAV, mono, in the plain PCM format every reader knows.  A WAV
// file holds at most 4 GiB: 2^31 samples, over 12 hours at 48 kHz.
class WavWriter : public SampleSink {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() override;

  // Creates the temporary file.  False with `error` set when the output
  // cannot be written there.
  bool Create(const std::string& path, uint32_t rate, std::string* error);

  bool Write(const float* samples, std::size_t frames) override;

  // Completes the file and gives it the final name.
  bool Commit(std::string* error);

  // Closes and removes the temporary file.
  void Discard();

  const std::string& Path() const { return path_; }

  // Why the last Write failed.
  std::string WriteError() const;

  // The temporary file's name (empty when there is none), kept in a fixed
  // buffer so that a signal handler may remove the file.
  const char* TemporaryPath() const { return temporaryPath_; }

 private:
  void Close();

  std::string path_;
  int64_t frames_ = 0;
  bool tooLong_ = false;
  char temporaryPath_[4096] = {};
  SNDFILE* file_ = nullptr;
};

}  // namespace render
