#include "render/render_session.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using render::RenderEnd;
using render::RenderLimits;
using render::RenderSession;

// Each output sample is the divisor set before it was asked for, delayed
// by a latency as the synth's is: changes show where they land.
class DivisorSource : public render::ToneSource {
 public:
  // Not zero on purpose of the checks: if the session passed the delay through, every expected
  // change would sit five samples late.
  static constexpr std::size_t Latency = 5;
  void SetDivisor(uint16_t divisor) override { divisor_ = divisor; }
  void Render(float* out, std::size_t frames) override {
    for (std::size_t index = 0; index < frames; ++index) {
      // The history runs across calls, so the block sizes the session asks for make no difference.
      // The first five samples are 0; the sixth finds six entries and gives delay_[0].
      delay_.push_back(static_cast<float>(divisor_));
      out[index] =
          delay_.size() > Latency ? delay_[delay_.size() - 1 - Latency] : 0.0f;
    }
  }
  std::size_t LatencyFrames() const override { return Latency; }

 private:
  uint16_t divisor_ = 0;
  std::vector<float> delay_;
};

class CollectingSink : public render::SampleSink {
 public:
  bool Write(const float* samples, std::size_t frames) override {
    // A negative failAfter turns failure off. The test looks at the samples already held, so the
    // write that crosses the limit is still stored whole and the next one fails; with 0 the very
    // first write fails.
    if (failAfter >= 0 && static_cast<int64_t>(samples_.size()) >= failAfter) {
      return false;
    }
    samples_.insert(samples_.end(), samples, samples + frames);
    return true;
  }
  // Where the value changes, and to what.
  std::vector<std::pair<int64_t, float>> Changes() const {
    std::vector<std::pair<int64_t, float>> changes;
    for (std::size_t index = 0; index < samples_.size(); ++index) {
      // The first sample is compared with silence: a tone from the start counts as a change at 0,
      // while leading zeros give no entry.
      if (index == 0 ? samples_[0] != 0.0f
                     : samples_[index] != samples_[index - 1]) {
        changes.push_back({static_cast<int64_t>(index), samples_[index]});
      }
    }
    return changes;
  }
  std::size_t Size() const { return samples_.size(); }
  int64_t failAfter = -1;

 private:
  std::vector<float> samples_;
};

struct Render {
  explicit Render(uint32_t rate, RenderLimits limits = {})
      : session(rate, limits, &source, &sink) {}
  // The session gets pointers to the source and the sink, so both stand before it: members are
  // built in this order and destroyed in reverse.
  DivisorSource source;
  CollectingSink sink;
  RenderSession session;
};

// 10 ms at 22,050 Hz is 220.5 samples: the changes alternate between 220
// and 221 samples apart and never drift from the exact times.
TEST(RenderSession, ChangesFallOnTheRoundedRunningTotal) {
  Render r(22050);
  std::vector<std::pair<int64_t, float>> expected;
  uint64_t total = 0;
  // Starting at 1 makes each divisor differ from silence and from the one before; an equal value
  // would leave no entry in Changes.
  for (uint16_t line = 1; line <= 1000; ++line) {
    r.session.SetDivisor(line);
    // Taken before the total moves on, because a divisor sounds from the end of the previous wait.
    // Divisor 2 lands at (10 * 22050 + 500) / 1000 = 221 and divisor 3, at 20 ms, lands at 441.
    expected.push_back({render::SampleAtMilliseconds(total, 22050), line});
    total += 10;
    ASSERT_FALSE(r.session.Wait(10));
  }
  ASSERT_TRUE(r.session.Finish());
  EXPECT_EQ(r.sink.Changes(), expected);
  // Ten seconds at 22,050 Hz. Rounding each wait by itself to 221 samples would give 221,000.
  EXPECT_EQ(r.sink.Size(), 220500u);
  EXPECT_EQ(r.session.Position(), 220500);
}

// Both divisors are set at 10 ms, which is sample 480, so 7 is replaced before a sample of it is
// due and only 9 shows.
TEST(RenderSession, EveryChangeWithoutAWaitLandsOnTheSameSample) {
  Render r(48000);
  r.session.Wait(10);
  r.session.SetDivisor(7);
  r.session.SetDivisor(9);
  r.session.Wait(10);
  r.session.Finish();
  std::vector<std::pair<int64_t, float>> expected = {{480, 9.0f}};
  EXPECT_EQ(r.sink.Changes(), expected);
  EXPECT_EQ(r.sink.Size(), 960u);
}

// The wait that would pass the end sample is shortened, not dropped: 280 of its 720 samples are
// still written, and it returns true to stop the script.
TEST(RenderSession, EndSampleCutsTheWaitItFallsIn) {
  RenderLimits limits;
  limits.endSample = 1000;
  Render r(48000, limits);
  r.session.SetDivisor(3);
  EXPECT_FALSE(r.session.Wait(15));  // to 720
  EXPECT_TRUE(r.session.Wait(15));   // would be 1440
  EXPECT_EQ(r.session.End(), RenderEnd::EndSampleReached);
  ASSERT_TRUE(r.session.Finish());
  EXPECT_EQ(r.sink.Size(), 1000u);
}

// With no time waited, the frames needed to fill the source's delay must not reach the sink.
TEST(RenderSession, ShorterThanTheLatency) {
  Render r(48000);
  r.session.SetDivisor(3);
  r.session.Wait(0);
  r.session.Finish();
  EXPECT_EQ(r.sink.Size(), 0u);
}

// A pass ends at each open after the first.
TEST(RenderSession, EndsAfterItsPassesOrAPassWithoutTime) {
  struct Case {
    const char* what;
    std::optional<uint32_t> passes;
    // The first open comes before the loop, so each entry is one pass, closed by the open that
    // follows it. {10, 0} therefore makes three opens and two passes done.
    std::vector<uint16_t> passWaits;  // the wait of each pass, in ms
    RenderEnd end;
    uint32_t passesDone;
  } cases[] = {
      {"one pass", 1, {10, 10, 10}, RenderEnd::PassesDone, 1},
      {"three passes", 3, {10, 10, 10, 10}, RenderEnd::PassesDone, 3},
      {"a pass of no time",
       std::nullopt,
       {10, 0},
       RenderEnd::PassTookNoTime,
       2},
      {"no time from the start",
       std::nullopt,
       {0},
       RenderEnd::PassTookNoTime,
       1},
      {"passes reached before no time counts",
       1,
       {0},
       RenderEnd::PassesDone,
       1},
  };
  for (const Case& c : cases) {
    RenderLimits limits;
    limits.passes = c.passes;
    Render r(48000, limits);
    ASSERT_FALSE(r.session.ScriptOpened()) << c.what;
    bool ended = false;
    for (uint16_t wait : c.passWaits) {
      if (wait > 0) r.session.Wait(wait);
      ended = r.session.ScriptOpened();
      // The entries after the end are not played: "one pass" lists three waits but stops after the
      // first.
      if (ended) break;
    }
    EXPECT_TRUE(ended) << c.what;
    EXPECT_EQ(r.session.End(), c.end) << c.what;
    EXPECT_EQ(r.session.PassesDone(), c.passesDone) << c.what;
  }
}

// --seconds of a pass of no time: the player sounds one pitch for ever, or
// changes it as fast as the processor runs.
TEST(RenderSession, APassOfNoTimeLastsToTheEndSampleWhenItsPitchStays) {
  struct Case {
    const char* what;
    std::vector<uint16_t> divisors;  // set in each pass, none waiting
    RenderEnd end;
    std::vector<std::pair<int64_t, float>> changes;
  } cases[] = {
      {"one tone", {2711}, RenderEnd::EndSampleReached, {{0, 2711.0f}}},
      {"the same tone twice",
       {2711, 2711},
       RenderEnd::EndSampleReached,
       {{0, 2711.0f}}},
      {"no tone: silence", {}, RenderEnd::EndSampleReached, {}},
      {"two tones", {2711, 1355}, RenderEnd::TimelessPitchChanges, {}},
  };
  for (const Case& c : cases) {
    RenderLimits limits;
    limits.endSample = 4800;
    Render r(48000, limits);
    ASSERT_FALSE(r.session.ScriptOpened()) << c.what;
    for (uint16_t divisor : c.divisors) r.session.SetDivisor(divisor);
    // Each case ends at this second open, as no wait came between the two. What differs is the
    // reason: an unchanging pitch is held for all 4,800 samples, while two pitches in no time
    // leave the sink empty.
    EXPECT_TRUE(r.session.ScriptOpened()) << c.what;
    EXPECT_EQ(r.session.End(), c.end) << c.what;
    r.session.Finish();
    const bool rendered = c.end == RenderEnd::EndSampleReached;
    EXPECT_EQ(r.sink.Size(), rendered ? 4800u : 0u) << c.what;
    EXPECT_EQ(r.sink.Changes(), c.changes) << c.what;
  }
}

// The limit is hit on reaching it, not on passing it: 60 + 40 = 100 gives true. The wait of 1 ms
// starts the count again, so 99 is below the limit and one more byte reaches it.
TEST(RenderSession, ScriptReadWithoutTimeIsBounded) {
  RenderLimits limits;
  limits.timelessBytes = 100;
  Render r(48000, limits);
  EXPECT_FALSE(r.session.ScriptRead(60));
  r.session.Wait(0);  // takes no time: the count goes on
  EXPECT_TRUE(r.session.ScriptRead(40));
  r.session.Wait(1);
  EXPECT_FALSE(r.session.ScriptRead(99));
  EXPECT_TRUE(r.session.ScriptRead(1));
}

// The failed write shows in three places: Wait returns true, End gives the reason and Finish
// returns false.
TEST(RenderSession, FailedWriteEndsTheRender) {
  Render r(48000);
  r.sink.failAfter = 0;
  r.session.SetDivisor(3);
  EXPECT_TRUE(r.session.Wait(1000));
  EXPECT_EQ(r.session.End(), RenderEnd::WriteFailed);
  EXPECT_FALSE(r.session.Finish());
}

}  // namespace
