// What the WAV writer does alike on every system: the samples counted
// against what a WAV file holds.
#include "wav_writer.h"

namespace render {

bool WavWriter::Counted(std::size_t frames) {
  frames_ += static_cast<int64_t>(frames);
  if (frames_ > MaxWavFrames) tooLong_ = true;
  return !tooLong_;
}

std::string WavWriter::TooLongError() {
  return "the render is longer than a WAV file can hold (" +
         std::to_string(MaxWavFrames) + " samples)";
}

}  // namespace render
