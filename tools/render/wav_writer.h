// The output file, written the tools' one safe way (output_file.h).  A
// regular file is written under a temporary name next to the final one and
// renamed only when complete, so that a failed or interrupted render never
// leaves a half-written file under the name the user gave.  Standard
// output, a device or a FIFO is written in place: the render is held in an
// unnamed temporary file until it is complete, then copied there with the
// header's exact sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output_file.h"
#include "render/render_session.h"

#if !defined(_WIN32)
#include <sndfile.h>

#include "block_output.h"
#endif

namespace render {

// 16-bit PCM WAV, mono, in the plain PCM format every reader knows.  A WAV
// file holds at most 4 GiB: MaxWavFrames samples, over 12 hours at 48 kHz.
constexpr int64_t MaxWavFrames = (int64_t{1} << 31) - 4096;

class WavWriter : public SampleSink {
 public:
  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter() override;

  // Opens the output (tools::OutputFile) and creates the file the samples
  // go to.  False with `error` set when the output cannot be written.
  bool Create(const std::string& path, uint32_t rate, std::string* error);

  bool Write(const float* samples, std::size_t frames) override;

  // Completes the file and gives it the final name, or copies it to the
  // in-place output.
  bool Commit(std::string* error);

  // Closes and removes the temporary file.
  void Discard();

  // The output as messages name it.
  const std::string& Path() const { return output_.ShownName(); }

  // Why the last Write failed.
  std::string WriteError() const;

 private:
  // Counts `frames` more; false, and too long, beyond MaxWavFrames.
  bool Counted(std::size_t frames);
  static std::string TooLongError();
  bool CreateHoldingFile(std::string* error);
  bool CopyToTarget(std::string* error);
  void Close();

  tools::OutputFile output_;
  bool holding_ = false;
  int64_t frames_ = 0;
  bool tooLong_ = false;
#if defined(_WIN32)
  // Windows has no libsndfile: the file's bytes are libsndfile's all the
  // same (pcm_wav.h), held here and written in blocks to the output's
  // temporary file or the holding file (a HANDLE), the header last.
  bool Flush();
  uint32_t rate_ = 0;
  void* file_ = nullptr;
  std::vector<uint8_t> held_;
  std::string error_;
#else
  // The file libsndfile writes: the output's temporary file or the holding
  // file.
  int descriptor_ = -1;
  // What libsndfile writes goes through it, in blocks.
  std::optional<BlockOutput> blocks_;
  SNDFILE* file_ = nullptr;
#endif
};

}  // namespace render
