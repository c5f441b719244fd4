/*
 * Checks how command lines turn into render options and how those options turn into a render's
 * limits, without writing a file. The parsing tests go through Parse and look at the outcome, the
 * filled-in options and the message. The limits tests set the options by hand, and the last one
 * also drives a RenderSession to the sample where its limit falls.
 */
#include "render_options.h"

#include <gtest/gtest.h>

#include <vector>

#include "wav_writer.h"

namespace {

using render::ParseOutcome;
using render::RenderOptions;

// Takes the arguments without the program's name and puts one in front, since a command line's
// first entry is not an option. The vector is a copy, so the callers' tables stay as they were.
ParseOutcome Parse(std::vector<const char*> arguments, RenderOptions* options,
                   std::string* message) {
  arguments.insert(arguments.begin(), "tonescript-render");
  return render::ParseRenderOptions(static_cast<int>(arguments.size()),
                                    arguments.data(), options, message);
}

TEST(RenderOptions, Accepted) {
  RenderOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--seconds", "2.5", "--passes", "3", "--rate", "44100",
                   "s.ra", "out.wav"},
                  &options, &message),
            ParseOutcome::Render)
      << message;
  EXPECT_EQ(options.script, "s.ra");
  EXPECT_EQ(options.output, "out.wav");
  // 2.5 has an exact binary form, so comparing for equality is sound here. An option left unset
  // would compare unequal too.
  EXPECT_EQ(options.seconds, 2.5);
  EXPECT_EQ(options.passes, 3u);
  EXPECT_EQ(options.rate, 44100u);
}

TEST(RenderOptions, Refused) {
  // 7999 and 192001 lie one step outside the rates taken, 8000 to 192000. Rows without --rate are
  // judged at 48000 Hz: 44740 s is 2,147,520,000 samples, more than the 2,147,479,552 a file
  // holds.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"s.ra"},
      {"s.ra", "out.wav", "extra"},
      {"--seconds", "0", "s.ra", "out.wav"},
      {"--seconds", "-1", "s.ra", "out.wav"},
      {"--seconds", "nan", "s.ra", "out.wav"},
      {"--seconds", "inf", "s.ra", "out.wav"},
      {"--seconds", "1e-9", "s.ra", "out.wav"},
      {"--seconds", "ten", "s.ra", "out.wav"},
      {"--passes", "0", "s.ra", "out.wav"},
      {"--passes", "1.5", "s.ra", "out.wav"},
      {"--rate", "7999", "s.ra", "out.wav"},
      {"--rate", "192001", "s.ra", "out.wav"},
      {"--speed", "2", "s.ra", "out.wav"},
      // Longer than a WAV file holds: 2^31 - 4096 samples.
      {"--seconds", "268435", "--rate", "8000", "s.ra", "out.wav"},
      {"--seconds", "44740", "s.ra", "out.wav"},
      {"--seconds", "20000", "--rate", "192000", "s.ra", "out.wav"},
  };
  for (const auto& arguments : cases) {
    RenderOptions options;
    std::string message;
    // Several rows share their first argument or have none, so a failure also prints the number of
    // arguments.
    EXPECT_EQ(Parse(arguments, &options, &message), ParseOutcome::UsageError)
        << (arguments.empty() ? "(none)" : arguments[0]) << " "
        << arguments.size();
    // Whatever the complaint, it has to point the user to --help.
    EXPECT_NE(message.find("--help"), std::string::npos) << message;
  }
}

TEST(RenderOptions, TheLongestRenderAWavFileHolds) {
  struct Case {
    const char* seconds;
    const char* rate;
    bool accepted;
  };
  // Each pair lies close around 2,147,479,552 samples. At 192000 Hz, 11184.78 s is 2,147,477,760
  // samples and fits, while 11184.8 s is 2,147,481,600 and does not. The fractions show that the
  // check counts samples, not whole seconds.
  const std::vector<Case> cases = {
      {"268434", "8000", true},     {"268435", "8000", false},
      {"44739", "48000", true},     {"44739.2", "48000", false},
      {"11184.78", "192000", true}, {"11184.8", "192000", false},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    std::string message;
    ParseOutcome outcome =
        Parse({"--seconds", c.seconds, "--rate", c.rate, "s.ra", "out.wav"},
              &options, &message);
    EXPECT_EQ(outcome == ParseOutcome::Render, c.accepted)
        << c.seconds << " s at " << c.rate << " Hz: " << message;
    if (!c.accepted) {
      EXPECT_NE(message.find("2147479552 samples"), std::string::npos)
          << message;
    }
  }
}

// A length rounds to the nearest sample; one that rounds to none is refused
// as too short, not rendered as an empty file.
TEST(RenderOptions, TheShortestRenderIsOneSample) {
  struct Case {
    const char* seconds;
    bool accepted;
  };
  // At the default 48000 Hz, 1e-9 s is 0.000048 of a sample and the last row is just over one
  // whole sample. The two middle rows lie on either side of one half, where rounding turns from
  // none to one.
  const std::vector<Case> cases = {
      {"1e-9", false},
      {"0.00001", false},   // 0.48 of a sample
      {"0.0000105", true},  // 0.504
      {"0.0000208334", true},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    std::string message;
    ParseOutcome outcome =
        Parse({"--seconds", c.seconds, "s.ra", "out.wav"}, &options, &message);
    EXPECT_EQ(outcome == ParseOutcome::Render, c.accepted)
        << c.seconds << ": " << message;
    if (!c.accepted) {
      EXPECT_NE(message.find("s at 48000 Hz rounds to no sample"),
                std::string::npos)
          << message;
    }
  }
}

TEST(RenderOptions, HelpNamesEveryOptionAndTheLongestRender) {
  RenderOptions options;
  std::string message;
  ASSERT_EQ(Parse({"--help"}, &options, &message), ParseOutcome::Done);
  // The longest renders are given in whole seconds, rounded down so that the figure shown is
  // itself accepted: 2,147,479,552 / 192000 is 11184.79, shown as 11184.
  for (const char* option : {"--seconds", "--passes", "--rate", "SCRIPT",
                             "44739 s at 48000 Hz", "11184 s at 192000 Hz"}) {
    EXPECT_NE(message.find(option), std::string::npos) << option;
  }
}

TEST(RenderLimits, OnceThroughUnlessToldOtherwise) {
  RenderOptions options;
  options.rate = 44100;
  render::RenderLimits limits = render::LimitsOf(options);
  EXPECT_EQ(limits.passes, 1u);
  EXPECT_FALSE(limits.endSample);

  // The same options are built up step by step. A length alone lifts the single-pass default, so
  // the script repeats until the end sample, 1.5 * 44100 = 66150. With passes given as well, both
  // limits are set.
  options.seconds = 1.5;
  limits = render::LimitsOf(options);
  EXPECT_FALSE(limits.passes);
  EXPECT_EQ(limits.endSample, 66150);

  options.passes = 4;
  limits = render::LimitsOf(options);
  EXPECT_EQ(limits.passes, 4u);
  EXPECT_EQ(limits.endSample, 66150);
}

// The timing-only run before a render ends one sample beyond what a WAV
// file holds; at 8000 Hz that is 268,434,944 ms of waits exactly.
TEST(RenderLimits, TheLengthCheckStopsJustBeyondAWavFile) {
  RenderOptions options;
  options.rate = 8000;
  options.passes = 1000;
  std::optional<render::RenderLimits> limits =
      render::LengthCheckLimitsOf(options);
  ASSERT_TRUE(limits);
  EXPECT_EQ(limits->passes, 1000u);
  EXPECT_EQ(limits->endSample, render::MaxWavFrames + 1);

  // No sink is given, so the session only counts time. A false result from ScriptOpened or Wait
  // means that the render goes on.
  render::RenderSession session(options.rate, *limits);
  EXPECT_FALSE(session.ScriptOpened());
  // 4096 waits of 65534 ms make 268,427,264 ms, and the 7680 ms after them bring the total to
  // 268,434,944. At 8 samples a millisecond that is MaxWavFrames exactly.
  for (int wait = 0; wait < 4096; ++wait) ASSERT_FALSE(session.Wait(65534));
  ASSERT_FALSE(session.Wait(7680));
  EXPECT_EQ(session.Position(), render::MaxWavFrames) << "still fits";
  // One more millisecond would be 8 samples, but the session cuts the wait at its end sample, so
  // the position ends one past the maximum and not eight.
  EXPECT_TRUE(session.Wait(1));
  EXPECT_EQ(session.End(), render::RenderEnd::EndSampleReached);
  EXPECT_TRUE(session.Finish());
  EXPECT_EQ(session.Position(), render::MaxWavFrames + 1);

  // A single pass by default; --seconds alone keeps a render within the
  // file, so there is nothing to check.
  options.passes.reset();
  EXPECT_EQ(render::LengthCheckLimitsOf(options)->passes, 1u);
  options.seconds = 10.0;
  EXPECT_FALSE(render::LengthCheckLimitsOf(options));
  options.passes = 3;
  EXPECT_FALSE(render::LengthCheckLimitsOf(options));
}

}  // namespace
