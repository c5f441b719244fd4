// The bytes of a 16-bit PCM mono WAV file as libsndfile writes them, for
// the Windows build, where there is no libsndfile: its 44-byte header and
// its samples, rounded and clipped as libsndfile rounds and clips them, so
// that a render is the same file on either system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace render {

constexpr std::size_t WavHeaderSize = 44;

// The header of a file of `frames` samples at `rate`.
std::array<uint8_t, WavHeaderSize> PcmWavHeader(uint32_t rate, uint32_t frames);

// A sample in -1..1 as 16 bits: libsndfile's float to PCM with clipping
// goes through 32 bits and keeps the upper half, which rounds down.
int16_t Pcm16Of(float sample);

// `frames` samples as little-endian 16-bit PCM into `bytes` (2 a sample).
void PcmBytesOf(const float* samples, std::size_t frames, uint8_t* bytes);

}  // namespace render
