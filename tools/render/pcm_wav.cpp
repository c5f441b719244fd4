/*
 * Builds a WAV file's bytes in memory, header and samples apart, without opening or writing
 * anything. Each number goes through Put16, low byte first, so the result does not depend on the
 * processor's byte order.
 */
#include "pcm_wav.h"

#include <cmath>

namespace render {

namespace {

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, static_cast<uint16_t>(value));
  Put16(at + 2, static_cast<uint16_t>(value >> 16));
}

void PutTag(uint8_t* at, const char* tag) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

std::array<uint8_t, WavHeaderSize> PcmWavHeader(uint32_t rate,
                                                uint32_t frames) {
  constexpr uint16_t BytesPerFrame = 2;
  // The sizes are 32-bit fields, so the caller must keep `frames` to at most 2147483629; beyond
  // that the RIFF size below wraps.
  const uint32_t dataBytes = frames * BytesPerFrame;
  std::array<uint8_t, WavHeaderSize> header{};
  uint8_t* at = header.data();
  PutTag(at, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: 36 for a file without samples.
  Put32(at + 4, dataBytes + WavHeaderSize - 8);
  PutTag(at + 8, "WAVE");
  PutTag(at + 12, "fmt ");
  Put32(at + 16, 16);
  Put16(at + 20, 1);  // PCM
  Put16(at + 22, 1);  // mono
  Put32(at + 24, rate);
  Put32(at + 28, rate * BytesPerFrame);
  Put16(at + 32, BytesPerFrame);
  Put16(at + 34, 16);
  PutTag(at + 36, "data");
  Put32(at + 40, dataBytes);
  return header;
}

int16_t Pcm16Of(float sample) {
  const float scaled = sample * 2147483648.0f;
  if (scaled >= 2147483648.0f) return INT16_MAX;
  if (scaled <= -2147483648.0f) return INT16_MIN;
  // NaN fails both comparisons above and must not get to lrintf, which has no defined result for
  // it.
  if (std::isnan(scaled)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(std::lrintf(scaled)) >> 16);
}

void PcmBytesOf(const float* samples, std::size_t frames, uint8_t* bytes) {
  for (std::size_t i = 0; i < frames; ++i) {
    Put16(bytes + 2 * i, static_cast<uint16_t>(Pcm16Of(samples[i])));
  }
}

}  // namespace render
