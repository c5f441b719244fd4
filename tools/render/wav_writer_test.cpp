/*
 * Runs WavWriter against a scratch directory and checks what is left on disk: a commit leaves one
 * readable WAV under the final name, while a discard or a refused path leaves no file of the
 * writer's behind.
 */
#include "wav_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

class WavWriterTest : public ::testing::Test {
 protected:
  std::vector<std::string> Files() const { return scratch_.Names(); }
  testing_support::ScratchDirectory scratch_{"tonescript-wav"};
  const std::string dir_ = scratch_.Directory().string();
};

TEST_F(WavWriterTest, CommitGivesThe16BitFileItsName) {
  const std::string path = dir_ + "/out.wav";
  std::string error;
  {
    // The inner scope runs the destructor, and with it Discard, before the checks below, which
    // thus also show that the committed file survives it.
    render::WavWriter writer;
    ASSERT_TRUE(writer.Create(path, 44100, &error)) << error;
    const float samples[] = {0.0f, 0.25f, -0.25f, 0.5f};
    ASSERT_TRUE(writer.Write(samples, 4));
    EXPECT_EQ(Files().size(), 1u);
    EXPECT_NE(Files()[0], "out.wav") << "not under its name before commit";
    ASSERT_TRUE(writer.Commit(&error)) << error;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"out.wav"});
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.frames, 4);
  short read[4];
  EXPECT_EQ(sf_readf_short(file, read, 4), 4);
  sf_close(file);
  // Full scale is 32768, so 0.25 becomes 8192 and -0.25 becomes -8192.
  EXPECT_EQ(read[1], 8192);
  EXPECT_EQ(read[2], -8192);
}

TEST_F(WavWriterTest, DiscardLeavesNothing) {
  const std::string path = dir_ + "/out.wav";
  std::string error;
  render::WavWriter writer;
  ASSERT_TRUE(writer.Create(path, 48000, &error)) << error;
  const float sample = 0.1f;
  writer.Write(&sample, 1);
  writer.Discard();
  // The writer is still alive here, so Discard itself, not the destructor, must have removed the
  // file.
  EXPECT_TRUE(Files().empty());
}

TEST_F(WavWriterTest, UnwritablePlacesAreRefused) {
  mkdir((dir_ + "/folder").c_str(), 0755);
  // One path has a parent that doesn't exist, the other is itself a directory.
  for (const std::string& path :
       {dir_ + "/missing/out.wav", dir_ + "/folder"}) {
    render::WavWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Create(path, 48000, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"folder"});
}

}  // namespace
