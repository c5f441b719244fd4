// A stream with a depth: the changes made after their samples were written
// are rewritten from their sample on, a lead after they were made.
#include "live/sound_engine.h"
#include "live/time_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int64_t Ms = live::NanosecondsPerMillisecond;
constexpr int64_t Lead = 4 * Ms;
constexpr int64_t Reach = 1 * Ms;
constexpr int64_t Depth = 200 * Ms;
constexpr std::size_t Request = 4560;  // 95 ms
constexpr uint16_t Divisor440 = 2711;
constexpr uint16_t Divisor880 = 1355;

// A stream whose device asks for `Request` samples every 95 ms, keeping
// what was written as one recording that rewrites replace the end of.
// With a `delay` (a server's latency), the output says when the next sample
// written sounds.
struct Stream {
  explicit Stream(std::optional<int64_t> delay = std::nullopt) {
    engine.StartStream(Lead, Depth, true, Reach);
    samples.resize(9600);
    if (delay) engine.FollowSound(now, *delay);
    engine.Render(now, samples.data(), samples.size());
  }
  void Request(int64_t at, std::optional<int64_t> delay = std::nullopt) {
    now = at;
    if (delay) engine.FollowSound(now, *delay);
    Rewrite();
    std::vector<float> more(::Request);
    engine.Render(now, more.data(), more.size());
    samples.insert(samples.end(), more.begin(), more.end());
  }
  std::size_t Rewrite() {
    std::vector<float> out(live::SoundEngine::LongestRewrite);
    std::size_t frames = engine.Rewrite(now, out.data(), out.size());
    std::copy(out.begin(), out.begin() + frames, samples.end() - frames);
    return frames;
  }
  // The sample of the first edge at or after `from`.
  std::size_t FirstSoundingAfter(std::size_t from) const {
    for (std::size_t index = from; index < samples.size(); ++index) {
      if (std::fabs(samples[index]) > 1e-3f) return index;
    }
    return samples.size();
  }
  std::size_t LastSounding() const {
    std::size_t last = 0;
    for (std::size_t index = 0; index < samples.size(); ++index) {
      if (std::fabs(samples[index]) > 1e-3f) last = index;
    }
    return last;
  }
  live::SoundEngine engine;
  int64_t now = 1000 * Ms;
  std::vector<float> samples;
};

// Sample 0 sounds at the first request (1000 ms): a change made at 1010 ms
// sounds a lead later, at sample 48 * 14, though 200 ms were written.
TEST(SoundEngineRewrite, ChangeSoundsALeadAfterItWasMade) {
  Stream stream;
  stream.now = 1010 * Ms;
  stream.engine.Set(1010 * Ms, Divisor440);
  std::size_t frames = stream.Rewrite();
  EXPECT_EQ(frames, 9600u - 14 * 48) << "rewritten from the change on";
  EXPECT_NEAR(static_cast<double>(stream.FirstSoundingAfter(0)), 14.0 * 48,
              40.0);
  EXPECT_EQ(stream.Rewrite(), 0u) << "nothing more to rewrite";
}

// A line of 50 ms ended by silence, made as the player's thread reaches
// each moment: the tone lasts its 50 ms; the silence after it holds to
// the end of what was written and on into the next request.
TEST(SoundEngineRewrite, LineLengthsHoldAcrossRewrites) {
  Stream stream;
  stream.now = 1020 * Ms;
  stream.engine.Set(1020 * Ms, Divisor880);
  stream.Rewrite();
  stream.now = 1070 * Ms + Ms / 3;  // The player woke a little late.
  stream.engine.Set(1070 * Ms, 0);
  stream.Rewrite();
  stream.Request(1095 * Ms);
  std::size_t first = stream.FirstSoundingAfter(0);
  std::size_t last = stream.LastSounding();
  EXPECT_NEAR(static_cast<double>(first), 24.0 * 48, 40.0);
  EXPECT_NEAR(static_cast<double>(last - first), 50.0 * 48 + 32.0, 48.0)
      << "50 ms and the edge's tail";
  EXPECT_EQ(stream.samples.size(), 9600u + Request);
}

// A change made long after its time (the player's thread was held up) is
// placed the reach from when it came, never before what the sink may have
// taken; one made a little late keeps its place.
TEST(SoundEngineRewrite, LateChangeSoundsTheReachFromNow) {
  for (auto [made, heard] : {std::pair{1030, 101}, std::pair{1098, 102}}) {
    Stream stream;
    stream.now = 1100 * Ms;
    stream.engine.Set(made * Ms, Divisor440);
    stream.Rewrite();
    EXPECT_NEAR(static_cast<double>(stream.FirstSoundingAfter(0)), heard * 48.0,
                40.0)
        << made;
  }
}

// A new stream's first request can only estimate when its first sample
// sounds (here 12 ms on); the second says where the sound really is: 12 ms
// later, or sooner.  A line made across the two requests keeps its 200 ms:
// the error lands before the first sound, never in a line heard after it.
TEST(SoundEngineRewrite, LineAcrossTheSoundsFirstPlaceKeepsItsLength) {
  constexpr int64_t Estimated = 12 * Ms;
  for (int64_t late : {12 * Ms, -12 * Ms}) {
    Stream stream(Estimated);
    stream.now = 1020 * Ms;
    stream.engine.Set(1020 * Ms, Divisor440);
    stream.Rewrite();
    // What of the 9600 samples has sounded by 1095 ms.
    int64_t sounded = (95 * Ms - Estimated - late) * 48 / Ms;
    stream.Request(1095 * Ms, (9600 - sounded) * Ms / 48);
    stream.now = 1220 * Ms;
    stream.engine.Set(1220 * Ms, 0);
    stream.Rewrite();
    // The silence sounds a lead after it was made, the lateness with it:
    // an orderly stop waits that long.
    EXPECT_GE(stream.engine.LastChangeSounds(), 1220 * Ms + Lead + late)
        << late / Ms;
    std::size_t first = stream.FirstSoundingAfter(0);
    std::size_t last = stream.LastSounding();
    EXPECT_NEAR(static_cast<double>(last - first), 200.0 * 48 + 32.0, 48.0)
        << "200 ms and the edge's tail, the sound " << late / Ms << " ms late";
  }
}

// The sounding span of `samples`: from the first edge to the last.
std::size_t SoundingSpan(const std::vector<float>& samples) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t index = 0; index < samples.size(); ++index) {
    if (std::fabs(samples[index]) <= 1e-3f) continue;
    first = std::min(first, index);
    last = index;
  }
  return first < last ? last - first : 0;
}

// A stop seen once the player's time has passed the line boundary the
// sound has yet to reach (its lead is longer than the reach): the silence
// falls on that boundary, the lines made after it are never heard, and a
// change made after the silence sounds as ever.  With a depth the samples
// written are rewritten; without one the changes still queued are dropped.
TEST(SoundEngineSilence, SilenceFromAPassedBoundaryDropsTheLinesAfterIt) {
  constexpr int64_t LongLead = 40 * Ms;
  for (int64_t depth : {Depth, int64_t{0}}) {
    live::SoundEngine engine;
    engine.StartStream(LongLead, depth, true, Reach);
    std::vector<float> samples;
    auto play = [&](int64_t now) {
      std::vector<float> out(live::SoundEngine::LongestRewrite);
      std::size_t frames = engine.Rewrite(now, out.data(), out.size());
      std::copy(out.begin(), out.begin() + frames, samples.end() - frames);
      std::size_t ask = samples.empty() ? (depth > 0 ? 9600 : 960) : 0;
      if (depth == 0 || ask > 0) {
        out.resize(ask > 0 ? ask : 240);
        engine.Render(now, out.data(), out.size());
        samples.insert(samples.end(), out.begin(), out.end());
      }
    };
    play(1000 * Ms);
    int64_t now = 1000 * Ms;
    for (auto [at, divisor] :
         {std::pair{1000, Divisor440}, std::pair{1010, Divisor880},
          std::pair{1020, Divisor440}}) {
      for (; now < at * Ms; now += 5 * Ms) play(now);
      engine.Set(at * Ms, divisor);
      play(now);
    }
    engine.SilenceFrom(1010 * Ms);
    for (; now < 1100 * Ms; now += 5 * Ms) play(now);
    EXPECT_TRUE(engine.Drained()) << depth;
    EXPECT_NEAR(static_cast<double>(SoundingSpan(samples)), 10.0 * 48 + 32.0,
                48.0)
        << "the first line alone, depth " << depth / Ms << " ms";
    engine.Set(1100 * Ms, Divisor880);
    for (; now < 1200 * Ms; now += 5 * Ms) play(now);
    EXPECT_GT(SoundingSpan(samples), 100u * 48) << depth;
  }
}

// A signal that stays raised until taken, as an eventfd does; a change
// can be made while it is being taken (the player's thread in between).
struct PendingSignal : live::ChangeSignal {
  void Raise() override { raised = true; }
  void Take() override {
    if (during) during();
    during = nullptr;
    raised = false;
  }
  bool raised = false;
  std::function<void()> during;
};

// A device that can drop what it holds but not rewrite it hears of a stop
// at once, and learns where it falls: on a sample written already it plays
// up to it and drops the rest; beyond what it holds the next buffer
// carries the silence, and there is nothing to drop.
TEST(SoundEngineSilence, ALateSilenceNamesTheSampleToDropFrom) {
  PendingSignal signal;
  live::SoundEngine engine(&signal);
  engine.StartStream(Lead, 0, true);
  std::vector<float> out(4800);  // 100 ms
  engine.Render(1000 * Ms, out.data(), out.size());
  EXPECT_EQ(engine.LateSilence(), -1) << "no silence asked";
  engine.TakeChangeSignal();
  engine.SilenceFrom(950 * Ms);  // Written 50 ms ago, less the lead.
  EXPECT_TRUE(signal.raised) << "the stop wakes the output";
  int64_t sample = engine.LateSilence();
  EXPECT_GE(sample, 0);
  EXPECT_LT(sample, 4800);
  EXPECT_EQ(engine.LateSilence(), sample) << "until the next buffer";
  engine.Render(1100 * Ms, out.data(), out.size());
  EXPECT_EQ(engine.LateSilence(), -1) << "the buffer carried it";
  EXPECT_TRUE(std::all_of(out.begin() + 64, out.end(),
                          [](float value) { return value == 0.0f; }));
  engine.SilenceFrom(10000 * Ms);
  EXPECT_EQ(engine.LateSilence(), -1) << "beyond what was written";
}

// A change made while the output takes the signal must leave the output
// woken for the next one: else the first write, which waits for the
// signal, never comes, and the stream stays silent.
TEST(SoundEngineSignal, AChangeWhileTheSignalIsTakenLosesNoLaterOne) {
  PendingSignal signal;
  live::SoundEngine engine(&signal);
  engine.StartStream(Lead, Depth, true, Reach);
  engine.Set(1000 * Ms, Divisor440);
  ASSERT_TRUE(signal.raised);
  signal.during = [&] { engine.Set(1010 * Ms, Divisor880); };
  engine.TakeChangeSignal();
  engine.Set(1020 * Ms, Divisor440);
  EXPECT_TRUE(signal.raised) << "the next change wakes the output";
}

// A silence asked for just before the stream restarts belongs to the old
// stream: the new one starts with the pitch of the change made after it.
TEST(SoundEngineSilence, SilenceAskedBeforeARestartStaysWithTheOldStream) {
  live::SoundEngine engine;
  engine.StartStream(Lead, Depth, true, Reach);
  std::vector<float> out(9600);
  engine.Render(1000 * Ms, out.data(), out.size());
  engine.SilenceFrom(1005 * Ms);
  engine.Set(1010 * Ms, Divisor440);
  engine.StopStream();
  engine.StartStream(Lead, Depth, true, Reach);
  engine.Render(1020 * Ms, out.data(), out.size());
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float sample) {
    return std::fabs(sample) > 1e-3f;
  })) << "the new stream sounds";
}

// Changes a sample apart: each piece between them is rendered, the pieces
// of a single sample too, in a rewrite and in the next buffer.
TEST(SoundEngineRewrite, EverySampleIsWrittenHoweverCloseTheChanges) {
  Stream stream;
  stream.now = 1001 * Ms;
  const uint16_t divisors[] = {Divisor440, Divisor880, 0};
  for (int index = 0; index < 400; ++index) {
    stream.engine.Set(1001 * Ms + index * 21000, divisors[index % 3]);
  }
  std::vector<float> out(live::SoundEngine::LongestRewrite, NAN);
  std::size_t frames =
      stream.engine.Rewrite(stream.now, out.data(), out.size());
  ASSERT_GT(frames, 0u);
  EXPECT_TRUE(std::none_of(out.begin(), out.begin() + frames,
                           [](float sample) { return std::isnan(sample); }));
  std::vector<float> next(Request, NAN);
  stream.engine.Render(1095 * Ms, next.data(), next.size());
  EXPECT_TRUE(std::none_of(next.begin(), next.end(),
                           [](float sample) { return std::isnan(sample); }));
}

// The drain waits for the sound of the last change taken (sound_drain.h):
// buffers without a change do not move it.
TEST(SoundEngineRewrite, LastChangeSoundsOnlyMovesWithAChange) {
  Stream stream;
  stream.now = 1010 * Ms;
  stream.engine.Set(1010 * Ms, Divisor440);
  stream.Rewrite();
  int64_t sounds = stream.engine.LastChangeSounds();
  EXPECT_EQ(sounds, 1010 * Ms + Lead) << "a lead after it was made";
  stream.Request(1095 * Ms);
  stream.Request(1190 * Ms);
  EXPECT_EQ(stream.engine.LastChangeSounds(), sounds);
}

// A server's first request may be shorter than the history's spacing: a
// change that falls in it is still rewritten.
TEST(SoundEngineRewrite, ChangeInAShortFirstBufferIsRewritten) {
  live::SoundEngine engine;
  engine.StartStream(Lead, Depth, true, Reach);
  std::vector<float> out(230);
  engine.Render(1000 * Ms, out.data(), out.size());
  engine.Set(1000 * Ms, Divisor440);
  EXPECT_GT(engine.Rewrite(1000 * Ms, out.data(), out.size()), 0u);
}

// Once the stream is gone nothing is queued for it: the end of the process
// does not wait for it (sound_drain.h), and the next stream starts with the
// newest pitch.
TEST(SoundEngineStream, AStoppedStreamQueuesNothing) {
  live::SoundEngine engine;
  engine.StartStream(Lead);
  std::vector<float> out(960);
  engine.Render(1000 * Ms, out.data(), out.size());
  engine.StopStream();
  engine.Set(1010 * Ms, Divisor440);
  EXPECT_FALSE(engine.Streaming());
  EXPECT_TRUE(engine.Drained());
  EXPECT_EQ(engine.Latest(), Divisor440);
}

// An output without a depth never rewrites.
TEST(SoundEngineRewrite, NoDepthNoRewrite) {
  live::SoundEngine engine;
  engine.StartStream(Lead);
  std::vector<float> out(960);
  engine.Render(1000 * Ms, out.data(), out.size());
  engine.Set(1001 * Ms, Divisor440);
  EXPECT_EQ(engine.Rewrite(1001 * Ms, out.data(), out.size()), 0u);
  EXPECT_FALSE(engine.Rewrites());
}

}  // namespace
