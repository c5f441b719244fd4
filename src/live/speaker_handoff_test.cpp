// The hand-over of tone changes to the audio callback: the ring, and where
// the rendered buffers apply each change.
#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

#include "live/event_placer.h"
#include "live/speaker_events.h"
#include "live/speaker_render.h"
#include "live/time_units.h"

namespace {

using live::PushResult;
using live::SpeakerEvent;

TEST(SpeakerEventRing, KeepsOrderAcrossWrapAround) {
  live::SpeakerEventRing<4> ring;
  SpeakerEvent event;
  EXPECT_FALSE(ring.Take(&event));
  for (int round = 0; round < 3; ++round) {
    for (uint16_t divisor = 1; divisor <= 4; ++divisor) {
      EXPECT_EQ(ring.Push({round * 10 + divisor, divisor}), PushResult::Pushed);
    }
    EXPECT_EQ(ring.Push({round * 10 + 5, 99}), PushResult::Full);
    for (uint16_t divisor = 1; divisor <= 4; ++divisor) {
      ASSERT_TRUE(ring.Take(&event));
      EXPECT_EQ(event.Time, round * 10 + divisor);
      EXPECT_EQ(event.Divisor, divisor);
    }
    EXPECT_FALSE(ring.Take(&event));
    EXPECT_TRUE(ring.Empty());
  }
}

// Thousands of zero-length lines at one moment take one slot, and the
// pitch after them is the last one's; a later change has its own slot.
TEST(SpeakerEventRing, ChangesAtOneMomentMergeIntoTheLast) {
  live::SpeakerEventRing<4> ring;
  constexpr int64_t Window = 20;
  for (int index = 0; index < 5000; ++index) {
    uint16_t divisor = index % 2 ? 3977 : 1988;
    ASSERT_NE(ring.Push({1000 + index % 3, divisor}, Window), PushResult::Full);
  }
  ASSERT_EQ(ring.Push({1000, 1193}, Window), PushResult::Merged);
  EXPECT_EQ(ring.Push({1000 + Window, 500}, Window), PushResult::Pushed);
  SpeakerEvent event;
  ASSERT_TRUE(ring.Take(&event));
  EXPECT_EQ(event.Time, 1000);
  EXPECT_EQ(event.Divisor, 1193);
  ASSERT_TRUE(ring.Take(&event));
  EXPECT_EQ(event.Divisor, 500);
  EXPECT_FALSE(ring.Take(&event));
}

// A merge into an event the callback has just taken is pushed anew, the
// first time and once the ring has gone round.
TEST(SpeakerEventRing, MergeAfterTheTakeIsNotLost) {
  live::SpeakerEventRing<4> ring;
  for (int64_t round = 0; round < 6; ++round) {
    int64_t time = 1000 * (round + 1);
    ring.Push({time, 1}, 20);
    SpeakerEvent event;
    ASSERT_TRUE(ring.Take(&event));
    EXPECT_EQ(ring.Push({time + 5, 2}, 20), PushResult::Pushed) << round;
    ASSERT_TRUE(ring.Take(&event));
    EXPECT_EQ(event.Divisor, 2);
  }
}

TEST(SpeakerEventRing, HandsOverBetweenThreads) {
  constexpr int Count = 200000;
  live::SpeakerEventRing<64> ring;
  std::thread producer([&] {
    for (int index = 0; index < Count;) {
      if (ring.Push({index, static_cast<uint16_t>(index)}) ==
          PushResult::Pushed) {
        ++index;
      }
    }
  });
  int expected = 0;
  while (expected < Count) {
    SpeakerEvent event;
    if (!ring.Take(&event)) continue;
    ASSERT_EQ(event.Time, expected);
    ASSERT_EQ(event.Divisor, static_cast<uint16_t>(expected));
    ++expected;
  }
  producer.join();
}

// Counts rendered samples and notes the stream sample of each change.
struct RecordingSynth {
  struct Change {
    int64_t sample;
    uint16_t divisor;
  };
  void SetDivisor(uint16_t divisor) { changes.push_back({rendered, divisor}); }
  void Render(float* out, std::size_t frames) {
    for (std::size_t index = 0; index < frames; ++index) out[index] = 0.0f;
    rendered += static_cast<int64_t>(frames);
  }
  int64_t rendered = 0;
  std::vector<Change> changes;
};

constexpr int64_t Ms = live::NanosecondsPerMillisecond;
constexpr double Rate = 48000.0;
constexpr int64_t SamplesPerMs = 48;
constexpr int64_t Lead = 30 * Ms;
constexpr int64_t LeadSamples = 30 * SamplesPerMs;
constexpr std::size_t Frames = 240;

// A player that changes the tone at given times and a device that asks for
// buffers at given times.
class SpeakerStream : public ::testing::Test {
 protected:
  // Changes the tone at `time`; the callback sees it from then on.
  void Change(int64_t time, uint16_t divisor) {
    pending_.push_back({time, divisor});
  }

  // The device asks for a buffer at `now`.
  void Callback(int64_t now) {
    while (next_ < pending_.size() && pending_[next_].Time <= now) {
      ASSERT_EQ(ring_.Push(pending_[next_++]), PushResult::Pushed);
    }
    float out[Frames];
    live::RenderSpeakerBuffer(ring_, placer_, synth_, now, out, Frames);
    EXPECT_EQ(synth_.rendered, ++buffers_ * static_cast<int64_t>(Frames));
  }

  // Buffers every `period` from `start` until `end`, each asked `jitter`
  // late in turn.
  void Run(int64_t start, int64_t end, int64_t period, int64_t jitter = 0) {
    int turn = 0;
    for (int64_t now = start; now < end; now += period) {
      Callback(now + (turn++ % 2) * jitter);
    }
  }

  std::vector<int64_t> ChangeSamples() const {
    std::vector<int64_t> samples;
    for (const auto& change : synth_.changes) samples.push_back(change.sample);
    return samples;
  }

  live::SpeakerEventRing<64> ring_;
  live::EventPlacer placer_{Rate, Lead};
  RecordingSynth synth_;
  std::vector<SpeakerEvent> pending_;
  std::size_t next_ = 0;
  int64_t buffers_ = 0;
};

// The first buffer is asked for at 1000 ms: its end is the sample due then.
TEST_F(SpeakerStream, FirstChangeSoundsOneLeadAfterItWasMade) {
  Change(1000 * Ms, 2712);
  Run(1000 * Ms, 1100 * Ms, 5 * Ms);
  ASSERT_EQ(synth_.changes.size(), 1u);
  EXPECT_EQ(synth_.changes[0].sample,
            static_cast<int64_t>(Frames) + LeadSamples);
  EXPECT_EQ(synth_.changes[0].divisor, 2712);
}

// Every tone lasts its wait to within a millisecond, however the callbacks
// fall (here: every other one 3 ms late, from the start).
TEST_F(SpeakerStream, ChangesKeepTheirSpacingToTheSample) {
  const int64_t waits[] = {50, 1, 1, 3, 200, 7, 1000, 2};
  int64_t time = 2000 * Ms + 123456;  // Between two callbacks.
  uint16_t divisor = 100;
  for (int64_t wait : waits) {
    Change(time, divisor++);
    time += wait * Ms;
  }
  Change(time, 0);
  Run(2000 * Ms, time + 100 * Ms, 5 * Ms, 3 * Ms);
  std::vector<int64_t> samples = ChangeSamples();
  ASSERT_EQ(samples.size(), std::size(waits) + 1);
  for (std::size_t index = 0; index < std::size(waits); ++index) {
    EXPECT_NEAR(samples[index + 1] - samples[index],
                waits[index] * SamplesPerMs, SamplesPerMs)
        << "tone " << index;
  }
  EXPECT_EQ(synth_.changes.back().divisor, 0);
}

TEST_F(SpeakerStream, SeveralChangesWithinOneBuffer) {
  for (int64_t step = 0; step < 4; ++step) {
    Change(3000 * Ms + step * Ms, static_cast<uint16_t>(1000 + step));
  }
  Callback(3004 * Ms);
  Run(3009 * Ms, 3100 * Ms, 5 * Ms);
  std::vector<int64_t> samples = ChangeSamples();
  ASSERT_EQ(samples.size(), 4u);
  for (std::size_t index = 1; index < samples.size(); ++index) {
    EXPECT_EQ(samples[index] - samples[index - 1], SamplesPerMs);
  }
}

// After a stall of the device, a change sounds within a lead of the
// resumed callback instead of seconds later, and the spacing after it holds.
TEST_F(SpeakerStream, StalledDeviceStartsAfresh) {
  Change(1000 * Ms, 500);
  Run(1000 * Ms, 1100 * Ms, 5 * Ms);
  Change(4000 * Ms, 600);
  Change(4020 * Ms, 700);
  int64_t resumedAt = synth_.rendered;
  Run(4000 * Ms, 4100 * Ms, 5 * Ms);
  std::vector<int64_t> samples = ChangeSamples();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_GE(samples[1], resumedAt);
  EXPECT_LE(samples[1], resumedAt + static_cast<int64_t>(Frames) + LeadSamples);
  EXPECT_EQ(samples[2] - samples[1], 20 * SamplesPerMs);
}

// A device that takes samples faster than the clock runs out of lead: the
// late change is still played, in order, never before its buffer.
TEST_F(SpeakerStream, FastDeviceNeverLosesOrReordersChanges) {
  const int64_t end = 4000 * Ms;
  uint16_t divisor = 1;
  for (int64_t time = 1000 * Ms; time < end; time += 10 * Ms) {
    Change(time, divisor++);
  }
  Run(1000 * Ms, end + 100 * Ms, 4 * Ms);  // 240 samples every 4 ms.
  ASSERT_EQ(synth_.changes.size(), pending_.size());
  for (std::size_t index = 1; index < synth_.changes.size(); ++index) {
    EXPECT_EQ(synth_.changes[index].divisor, static_cast<uint16_t>(index + 1));
    EXPECT_GE(synth_.changes[index].sample, synth_.changes[index - 1].sample);
  }
}

}  // namespace
