/*
 * Checks the duration and divisor arithmetic directly, and the commands by playing short scripts
 * on the fake platform, which records speaker events and waits. A speaker event pairs a time in
 * milliseconds with a divisor, 0 for silence, and each `|` in a script ends a line.
 */
#include "sound/execute_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_platform.h"
#include "sound/duration.h"
#include "sound/pitch.h"

namespace {

using fake::SpeakerEvent;
using Events = std::vector<SpeakerEvent>;
using Waits = std::vector<uint16_t>;

// Plays `script` for `passes` lines on the fake platform.
fake::RunResult Play(const std::string& script, uint64_t passes) {
  fake::Reset();
  fake::SetFile("page.ra", fake::Lines(script));
  fake::SetMaxPasses(passes);
  return fake::Run();
}

// The wrap in numbers: 6,554 x 10 is 65,540, which leaves 4 after taking off 65,536; -1 gives -10,
// whose low 16 bits are 65,526.
TEST(CommandDurationTest, WrapsTheProductToSixteenBits) {
  // clang-format off
  const std::pair<int32_t, uint16_t> cases[] = {
      {0, 0},
      {1, 10},
      {100, 1000},
      {6553, 65530},
      {6554, 4},
      {13107, 65534},
      {-1, 65526},
      {32768, 0},
      {65536, 0},
      {INT32_MAX, 65526},
      {INT32_MIN, 0},
  };
  // clang-format on
  for (const auto& [count, ms] : cases) {
    EXPECT_EQ(CommandDuration(count), ms) << count;
  }
}

// A frequency as the script writes it and its expected effect. 65,976 keeps 440 in its low 16 bits
// and so gives 2,711; 65,536 keeps 0 and is ignored. The divisor is not looked at when `sounds` is
// false.
struct ToneCase {
  int32_t frequency;
  bool sounds;
  uint16_t divisor;
};

class StartToneTest : public testing::TestWithParam<ToneCase> {};

TEST_P(StartToneTest, SetsTheDivisorOrIgnoresTheTone) {
  const ToneCase& c = GetParam();
  fake::RunResult r = Play("TONE " + std::to_string(c.frequency) + " 5|", 1);
  Events expected;
  if (c.sounds) expected.push_back({0, c.divisor});
  expected.push_back({50, 0});  // the orderly shutdown
  EXPECT_EQ(r.Speaker, expected);
  EXPECT_EQ(r.Waits, Waits{50}) << "the wait happens whatever the pitch";
}

// clang-format off
const ToneCase ToneCases[] = {
    {0, false, 0},
    {18, false, 0},
    {19, true, 62799},
    {440, true, 2711},
    {-1, true, 18},
    {65535, true, 18},
    {65536, false, 0},
    {65976, true, 2711},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Frequencies, StartToneTest,
                         testing::ValuesIn(ToneCases));

// The WAIT adds no speaker event, so the second tone comes at 500 + 1,000 = 1,500 ms, with no
// silence recorded before it.
TEST(ExecuteCommandTest, WaitHoldsThePitchAndToneChangesItWithoutSilence) {
  fake::RunResult r = Play("TONE 440 50|WAIT 100|TONE 880 50|", 3);
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}, {1500, 1355}, {2000, 0}}));
  EXPECT_EQ(r.Waits, (Waits{500, 1000, 500}));
}

TEST(ExecuteCommandTest, WaitIgnoresItsSecondNumber) {
  fake::RunResult r = Play("WAIT 100 7|", 1);
  EXPECT_EQ(r.Waits, Waits{1000});
  EXPECT_EQ(r.Speaker, (Events{{1000, 0}}));
}

// Only TONE 440 0 reaches the speaker, and its zero wait is never passed to the platform. The last
// line's 32,768 x 10 is five times 65,536, so that wait is zero too.
TEST(ExecuteCommandTest, OtherCommandsAndZeroDurationsDoNothing) {
  fake::RunResult r = Play(
      "tone 440 50|WAIT|TONX 440 5|TONE 440 0|WAITS 5|Tone 500 5|TONE x y|"
      "WAIT 32768|",
      8);
  EXPECT_EQ(r.Waits, Waits{});
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}, {0, 0}}));
}

// Five passes over two lines play WAIT, TONE, WAIT, TONE, WAIT. The tone from 100 ms lasts through
// the WAIT that starts at 200 ms, and the second TONE sets the same divisor again at 300 ms.
TEST(ExecuteCommandTest, LastToneSoundsOnAcrossTheRewind) {
  fake::RunResult r = Play("WAIT 10|TONE 440 10|", 5);
  EXPECT_EQ(r.Speaker, (Events{{100, 2711}, {300, 2711}, {500, 0}}));
  EXPECT_EQ(r.Waits, (Waits{100, 100, 100, 100, 100}));
}

// Nine passes play the three lines three times at 10 ms each, so the shutdown at 90 ms is the only
// event.
TEST(ExecuteCommandTest, ScriptWithoutAToneNeverTurnsTheSpeakerOn) {
  fake::RunResult r = Play("WAIT 1|TONE 18 1|TONE 0 1|", 9);
  EXPECT_EQ(r.Speaker, (Events{{90, 0}}));
}

// 19 divides 1,193,181 exactly; the other two quotients, about 2,711.8 and 18.2, lose their
// fractions.
TEST(TimerDivisorTest, TruncatesTheQuotient) {
  EXPECT_EQ(TimerDivisor(19), 62799);
  EXPECT_EQ(TimerDivisor(440), 2711);
  EXPECT_EQ(TimerDivisor(65535), 18);
}

}  // namespace
