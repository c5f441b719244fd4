// The Windows build's own WAV bytes against libsndfile's, which the Linux
// render writes: the same header, and every sample rounded and clipped the
// same, at the edges of each step and beyond full scale.
#include "pcm_wav.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "scratch_directory.h"

namespace {

// The NaN has to stay at index 7, where the comparison test replaces it. The steps run 32 beyond
// full scale on both sides, so clipping is met as well as rounding.
std::vector<float> SamplesAtEveryEdge() {
  std::vector<float> samples = {0.0f,  1.0f,  -1.0f,  1.5f,
                                -1.5f, 0.25f, -0.25f, NAN};
  for (int step = -32800; step <= 32800; ++step) {
    const float edge = static_cast<float>(step) / 32768.0f;
    samples.push_back(edge);
    // The neighbours of an edge show both roundings: the float just below 0.5 gives 16383, but the
    // one just below 1/32768 scales to 65535.996, which lrintf takes up to 65536, so it still
    // gives 1.
    samples.push_back(std::nextafter(edge, -2.0f));
    samples.push_back(std::nextafter(edge, 2.0f));
    // Halfway between two steps the lower one must win: 3.5 gives 3 and -0.5 gives -1.
    samples.push_back((static_cast<float>(step) + 0.5f) / 32768.0f);
  }
  return samples;
}

std::vector<uint8_t> LibsndfileBytes(const std::string& path, uint32_t rate,
                                     const std::vector<float>& samples) {
  SF_INFO info = {};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr);
  // Without this libsndfile does not clip floats beyond full scale, and the samples above 1 and
  // below -1 would differ from Pcm16Of.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_writef_float(file, samples.data(),
                  static_cast<sf_count_t>(samples.size()));
  // Closing completes the header's sizes and writes out what is buffered, so the file is read back
  // only after it.
  sf_close(file);
  std::vector<uint8_t> bytes;
  FILE* read = std::fopen(path.c_str(), "rb");
  // `byte` is an int so that a 0xFF in the samples is not taken for EOF.
  for (int byte; (byte = std::fgetc(read)) != EOF;) {
    bytes.push_back(static_cast<uint8_t>(byte));
  }
  std::fclose(read);
  return bytes;
}

TEST(PcmWavTest, TheBytesAreLibsndfiles) {
  testing_support::ScratchDirectory scratch("tonescript-pcm-wav");
  const std::string path = scratch.Directory().string() + "/out.wav";
  for (uint32_t rate : {8000u, 44100u, 192000u}) {
    std::vector<float> samples = SamplesAtEveryEdge();
    // NaN is left out of libsndfile's side: what it gives for one is the
    // processor's, not a rule.
    samples[7] = 0.0f;
    const std::vector<uint8_t> expected = LibsndfileBytes(path, rate, samples);
    const auto header =
        render::PcmWavHeader(rate, static_cast<uint32_t>(samples.size()));
    std::vector<uint8_t> ours(header.begin(), header.end());
    ours.resize(header.size() + 2 * samples.size());
    render::PcmBytesOf(samples.data(), samples.size(),
                       ours.data() + header.size());
    // The sizes must agree before the loop below indexes both vectors; ASSERT ends the test here
    // if they do not.
    ASSERT_EQ(ours.size(), expected.size()) << rate;
    EXPECT_TRUE(std::equal(header.begin(), header.end(), expected.begin()))
        << rate;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(ours[header.size() + 2 * i], expected[header.size() + 2 * i])
          << "sample " << samples[i] << " at " << rate;
      ASSERT_EQ(ours[header.size() + 2 * i + 1],
                expected[header.size() + 2 * i + 1])
          << "sample " << samples[i] << " at " << rate;
    }
  }
}

TEST(PcmWavTest, NotANumberIsSilence) { EXPECT_EQ(render::Pcm16Of(NAN), 0); }

// With no frames the data size is 0 and the RIFF size is 0 + 44 - 8 = 36, whose low byte is at
// offset 4.
TEST(PcmWavTest, AnEmptyFileIsItsHeader) {
  const auto header = render::PcmWavHeader(48000, 0);
  EXPECT_EQ(std::memcmp(header.data() + 36, "data\0\0\0\0", 8), 0);
  EXPECT_EQ(header[4], 36);
}

}  // namespace
