// The hand-over of tone changes to the audio callback: the ring, and where
// the engine's buffers for an output without a depth apply each change.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <thread>
#include <vector>

#include "live/sound_engine.h"
#include "live/speaker_events.h"
#include "live/time_units.h"
#include "synth/square_synth.h"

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

constexpr int64_t Ms = live::NanosecondsPerMillisecond;
constexpr int64_t SamplesPerMs = live::SoundEngine::SampleRate / 1000;
constexpr int64_t Lead = 30 * Ms;
constexpr int64_t LeadSamples = 30 * SamplesPerMs;
constexpr std::size_t Frames = 240;
constexpr uint16_t Tone = 2712;  // 440 Hz: a half cycle of 54 samples.

// Where a tone starts from silence in `samples`: each sample that crosses
// half the level after a quiet stretch, less `delay`.  A tone's own edges
// come after a stretch at its full level, and are none.
std::vector<int64_t> Onsets(const std::vector<float>& samples,
                            int64_t delay = 0) {
  constexpr std::size_t QuietFrom = 24, QuietTo = 12;
  const float half = synth::DefaultAmplitude / 2;
  std::vector<int64_t> onsets;
  for (std::size_t index = QuietFrom; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) < half) continue;
    if (std::fabs(samples[index - 1]) >= half) continue;
    bool quiet = true;
    for (std::size_t before = index - QuietFrom; before < index - QuietTo;
         ++before) {
      quiet &= std::fabs(samples[before]) < half / 2;
    }
    if (quiet) onsets.push_back(static_cast<int64_t>(index) - delay);
  }
  return onsets;
}

// How far after the sample its tone starts at the onset is seen: the
// synth's latency, from a synth that starts a tone at sample 100.
int64_t OnsetDelay() {
  synth::SquareSynth synth(live::SoundEngine::SampleRate);
  std::vector<float> samples(400);
  synth.Render(samples.data(), 100);
  synth.SetDivisor(Tone);
  synth.Render(samples.data() + 100, 300);
  std::vector<int64_t> onsets = Onsets(samples);
  return onsets.size() == 1 ? onsets[0] - 100 : -1;
}

// A player that makes changes at given times and a device that asks the
// engine for buffers at given times; what the engine gave is recorded.
class SpeakerStream : public ::testing::Test {
 protected:
  SpeakerStream() { engine_.StartStream(Lead); }

  // Changes the tone at `time`; the callback sees it from then on.
  void Change(int64_t time, uint16_t divisor) {
    pending_.push_back({time, divisor});
  }

  // The device asks for a buffer at `now`.
  void Callback(int64_t now) {
    while (next_ < pending_.size() && pending_[next_].Time <= now) {
      engine_.Set(pending_[next_].Time, pending_[next_].Divisor);
      ++next_;
    }
    std::vector<float> out(Frames);
    engine_.Render(now, out.data(), Frames);
    recording_.insert(recording_.end(), out.begin(), out.end());
  }

  // Buffers every `period` from `start` until `end`, each asked `jitter`
  // late in turn.
  void Run(int64_t start, int64_t end, int64_t period, int64_t jitter = 0) {
    int turn = 0;
    for (int64_t now = start; now < end; now += period) {
      Callback(now + (turn++ % 2) * jitter);
    }
  }

  // The stream samples at which a tone starts from silence.
  std::vector<int64_t> ToneStarts() const {
    return Onsets(recording_, OnsetDelay());
  }
  int64_t Rendered() const { return static_cast<int64_t>(recording_.size()); }

  live::SoundEngine engine_;
  std::vector<float> recording_;
  std::vector<SpeakerEvent> pending_;
  std::size_t next_ = 0;
};

TEST(SpeakerStreamFixture, OnsetsAreFoundToTheSample) {
  ASSERT_GT(OnsetDelay(), 0);
  synth::SquareSynth synth(live::SoundEngine::SampleRate);
  std::vector<float> samples(2000);
  // Tones of 1 ms and of 10 ms, after silences of 1 ms and of 20 ms.
  const struct {
    std::size_t start, length;
  } tones[] = {{100, 48}, {196, 48}, {292, 480}, {1732, 48}};
  std::vector<int64_t> starts;
  std::size_t done = 0;
  for (const auto& tone : tones) {
    synth.Render(samples.data() + done, tone.start - done);
    synth.SetDivisor(Tone);
    synth.Render(samples.data() + tone.start, tone.length);
    synth.SetDivisor(0);
    done = tone.start + tone.length;
    starts.push_back(static_cast<int64_t>(tone.start));
  }
  synth.Render(samples.data() + done, samples.size() - done);
  EXPECT_EQ(Onsets(samples, OnsetDelay()), starts);
}

// The first buffer is asked for at 1000 ms: its end is the sample due then.
TEST_F(SpeakerStream, FirstChangeSoundsOneLeadAfterItWasMade) {
  Change(1000 * Ms, Tone);
  Run(1000 * Ms, 1100 * Ms, 5 * Ms);
  EXPECT_EQ(ToneStarts(),
            std::vector<int64_t>{static_cast<int64_t>(Frames) + LeadSamples});
}

// Every line lasts its wait to within a millisecond, however the callbacks
// fall (here: every other one 3 ms late, from the start).  Tones and
// silences take turns, so that each tone's start is seen.
TEST_F(SpeakerStream, ChangesKeepTheirSpacingToTheSample) {
  const int64_t waits[] = {50, 1, 1, 3, 200, 7, 1000, 2};
  int64_t time = 2000 * Ms + 123456;  // Between two callbacks.
  std::vector<int64_t> starts;
  for (std::size_t index = 0; index < std::size(waits); ++index) {
    if (index % 2 == 0) starts.push_back(time);
    Change(time, index % 2 == 0 ? Tone : 0);
    time += waits[index] * Ms;
  }
  Change(time, Tone);
  starts.push_back(time);
  Run(2000 * Ms, time + 100 * Ms, 5 * Ms, 3 * Ms);
  std::vector<int64_t> samples = ToneStarts();
  ASSERT_EQ(samples.size(), starts.size());
  for (std::size_t index = 1; index < starts.size(); ++index) {
    EXPECT_NEAR(samples[index] - samples[index - 1],
                (starts[index] - starts[index - 1]) * SamplesPerMs / Ms,
                SamplesPerMs)
        << "tone " << index;
  }
}

TEST_F(SpeakerStream, SeveralChangesWithinOneBuffer) {
  for (int64_t step = 0; step < 4; ++step) {
    Change(3000 * Ms + step * Ms, step % 2 == 0 ? Tone : 0);
  }
  Callback(3004 * Ms);
  Run(3009 * Ms, 3100 * Ms, 5 * Ms);
  std::vector<int64_t> samples = ToneStarts();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[1] - samples[0], 2 * SamplesPerMs);
}

// After a stall of the device, a change sounds within a lead of the
// resumed callback instead of seconds later, and the spacing after it holds.
TEST_F(SpeakerStream, StalledDeviceStartsAfresh) {
  Change(1000 * Ms, Tone);
  Change(1050 * Ms, 0);
  Run(1000 * Ms, 1100 * Ms, 5 * Ms);
  Change(4000 * Ms, Tone);
  Change(4010 * Ms, 0);
  Change(4020 * Ms, Tone);
  int64_t resumedAt = Rendered();
  Run(4000 * Ms, 4100 * Ms, 5 * Ms);
  std::vector<int64_t> samples = ToneStarts();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_GE(samples[1], resumedAt);
  EXPECT_LE(samples[1], resumedAt + static_cast<int64_t>(Frames) + LeadSamples);
  EXPECT_EQ(samples[2] - samples[1], 20 * SamplesPerMs);
}

// A device that takes samples faster than the clock runs out of lead: each
// late change is still played, in order, never before its buffer.
TEST_F(SpeakerStream, FastDeviceNeverLosesOrReordersChanges) {
  const int64_t end = 4000 * Ms;
  std::size_t tones = 0;
  for (int64_t time = 1000 * Ms; time < end; time += 10 * Ms) {
    bool tone = (time / (10 * Ms)) % 2 == 0;
    tones += tone;
    Change(time, tone ? Tone : 0);
  }
  Run(1000 * Ms, end + 100 * Ms, 4 * Ms);  // 240 samples every 4 ms.
  std::vector<int64_t> samples = ToneStarts();
  ASSERT_EQ(samples.size(), tones);
  for (std::size_t index = 1; index < samples.size(); ++index) {
    EXPECT_GE(samples[index] - samples[index - 1], SamplesPerMs)
        << "tone " << index;
  }
}

}  // namespace
