// The PC speaker's event stream, written to a plain file standing in for
// the device, and its discovery, which no plain file passes.
#include "platform/posix/audio/speaker_pcspkr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct Tone {
  uint16_t type, code;
  int32_t value;
  bool operator==(const Tone& other) const {
    return type == other.type && code == other.code && value == other.value;
  }
};

std::ostream& operator<<(std::ostream& out, const Tone& tone) {
  return out << "{" << tone.type << "," << tone.code << "," << tone.value
             << "}";
}

Tone Sound(int32_t hz) { return {EV_SND, SND_TONE, hz}; }

class PcSpeakerStream : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tonescript-spkr-XXXXXX";
    descriptor_ = mkstemp(pattern);
    ASSERT_GE(descriptor_, 0);
    path_ = pattern;
  }
  void TearDown() override {
    close(descriptor_);
    unlink(path_.c_str());
  }
  // The records written so far, checked to be whole input_event records
  // with a zero time.
  std::vector<Tone> Written() {
    std::vector<Tone> tones;
    int reader = open(path_.c_str(), O_RDONLY);
    input_event event;
    ssize_t got;
    while ((got = read(reader, &event, sizeof event)) == sizeof event) {
      EXPECT_EQ(event.time.tv_sec, 0);
      EXPECT_EQ(event.time.tv_usec, 0);
      tones.push_back({event.type, event.code, event.value});
    }
    EXPECT_EQ(got, 0) << "a partial record";
    close(reader);
    return tones;
  }
  int descriptor_ = -1;
  std::string path_;
};

TEST(PcSpeakerTone, TheDivisorsFrequencyRounded) {
  struct Case {
    uint16_t divisor;
    int32_t hz;
  } cases[] = {{2711, 440},  // 440.13
               {2712, 440},  // 439.96
               {1, 1193181}, {3, 397727}, {65535, 18}, {62799, 19}, {0, 0}};
  for (const Case& c : cases) {
    input_event event = posix::PcSpeakerTone(c.divisor);
    EXPECT_EQ((Tone{event.type, event.code, event.value}), Sound(c.hz))
        << c.divisor;
  }
}

TEST_F(PcSpeakerStream, EachChangeIsOneRecord) {
  posix::PcSpeaker speaker(descriptor_);
  speaker.Set(2711);
  speaker.Set(1355);
  speaker.Set(0);
  EXPECT_EQ(Written(), (std::vector<Tone>{Sound(440), Sound(881), Sound(0)}));
}

// Silent while stopped, the pitch back on resume, and a change made while
// stopped only sounds on resume.
TEST_F(PcSpeakerStream, SuspendSilencesAndResumeRestores) {
  posix::PcSpeaker speaker(descriptor_);
  speaker.Set(2711);
  speaker.Suspend();
  speaker.Set(1355);
  speaker.Resume();
  speaker.Set(0);
  speaker.Suspend();  // silent already: nothing to write
  speaker.Resume();
  EXPECT_EQ(Written(),
            (std::vector<Tone>{Sound(440), Sound(0), Sound(881), Sound(0)}));
}

TEST_F(PcSpeakerStream, DiscoveryRefusesWhatIsNoSpeaker) {
  // A plain file of the right name and no file at all: the sound card then.
  EXPECT_EQ(posix::OpenPcSpeaker(path_.c_str()), -1);
  EXPECT_EQ(posix::OpenPcSpeaker("/nonexistent/*-event-spkr"), -1);
}

}  // namespace
