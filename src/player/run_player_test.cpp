/*
 * Drives whole runs of the player on the fake platform and checks what each run leaves: exit
 * status, report, file calls, speaker events and virtual time. A test sets up files and faults,
 * then calls fake::Run once for each run. SetMaxPasses bounds a run by the number of lines played,
 * after which the next probe finds the stop file. Speaker events pair a time in milliseconds with
 * a divisor, 0 being silence.
 */
#include "player/run_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "test_names.h"

namespace {

using fake::Operation;
using fake::SpeakerEvent;
using Events = std::vector<SpeakerEvent>;

class RunPlayerTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  // Keeps the order of the calls. Probes for the stop file have a kind of their own and are left
  // out.
  std::vector<std::string> OpenedNames(const fake::RunResult& r) {
    std::vector<std::string> names;
    for (const auto& call : r.Calls) {
      if (call.Kind == Operation::Open) names.push_back(call.Name);
    }
    return names;
  }
};

TEST_F(RunPlayerTest, ChoosesTheScriptFromTheFirstArgument) {
  const std::string name79(79, 'n');
  const struct {
    std::string tail, opened;
  } cases[] = {
      {"", "page.ra"},
      {" \t ", "page.ra"},
      {"  \tsong.ra second", "song.ra"},
      {std::string("\x01\x1f song.ra\x7f\x80", 12), "song.ra\x7f\x80"},
      {"\"my song.ra\"", "\"my"},
      {std::string(100, 'n'), name79},
  };
  for (const auto& c : cases) {
    // SetUp resets only before the first case, so each case starts afresh here.
    fake::Reset();
    fake::SetCommandTail(c.tail);
    // The file exists only under the expected name, so a wrong choice would fail at the open and
    // not end with status 0.
    fake::SetFile(c.opened, "WAIT 1\r\n");
    fake::SetMaxPasses(3);
    fake::RunResult r = fake::Run();
    EXPECT_EQ(r.Status, 0) << c.tail;
    // Every rewind opens the same stored name.
    std::vector<std::string> names = OpenedNames(r);
    // One open at the start and one rewind after each of the three passes of this one-line script.
    ASSERT_EQ(names.size(), 4u);
    for (const auto& name : names) EXPECT_EQ(name, c.opened);
  }
}

TEST_F(RunPlayerTest, OrderlyShutdownSilencesClosesAndWritesNothing) {
  fake::SetFile("page.ra", fake::Lines("TONE 440 50|"));
  fake::SetMaxPasses(2);
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Report, "");
  EXPECT_EQ(r.Screen, "");
  // The line lasts 500 ms and plays twice. The second TONE sets 2711 again although the pitch is
  // the same, and the stop silences it at 1000.
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}, {500, 2711}, {1000, 0}}));
  EXPECT_FALSE(fake::FileIsOpen("page.ra"));
  EXPECT_TRUE(r.HandlersRestored);
}

TEST_F(RunPlayerTest, PassOrderIsProbeReadEndTestRewind) {
  fake::SetFile("page.ra", fake::Lines("WAIT 1|"));
  fake::SetMaxPasses(1);
  fake::RunResult r = fake::Run();
  std::vector<Operation> kinds;
  for (const auto& call : r.Calls) kinds.push_back(call.Kind);
  // open; the probe finds nothing; read the line and skip its end; the end
  // test's request finds the end; rewind; the next probe finds the stop
  // file and closes it; the shutdown closes the script.
  EXPECT_EQ(kinds, (std::vector<Operation>{
                       Operation::Open, Operation::Probe, Operation::Read,
                       Operation::Read, Operation::Close, Operation::Open,
                       Operation::Probe, Operation::Close, Operation::Close}));
}

// `nth` counts from 1 among the calls of `kind` alone, and `error` is what that call returns.
// `report` holds the whole expected line, so its offset shows which check saw the failure.
struct FailureCase {
  const char* name;
  Operation kind;
  int nth;
  ErrorNumber error;
  std::string report;
};

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, EndsWithTheReportOfItsCheck) {
  const FailureCase& c = GetParam();
  fake::Reset();
  // Two passes per time through: "WAIT" then "TONE", then the rewind.
  fake::SetFile("page.ra", fake::Lines("WAIT 1|TONE 440 1|"));
  // Four lines are two times through the script. Closes 1 and 2 then belong to the rewinds, 3 to
  // the stop file that the probe found, and 4 to the script at shutdown.
  fake::SetMaxPasses(4);
  fake::FailNth(c.kind, c.nth, c.error);
  fake::RunResult r = fake::Run();
  // Error 0x0102 ends with status 2, since only the low 8 bits count.
  EXPECT_EQ(r.Status, c.error & 0xFF);
  EXPECT_EQ(r.Report, c.report);
  // The player writes to the screen only for a pending break, never for a file error.
  EXPECT_EQ(r.Screen, "");
  // EndProgram puts the handlers back before it writes the report, so error ends restore them too.
  EXPECT_TRUE(r.HandlersRestored);
  for (const auto& call : r.Calls) EXPECT_NE(call.Name, "<after end>");
}

// Reads: line 1 takes one request, the end test after line 2 finds the end
// with the second.
// clang-format off
const FailureCase FailureCases[] = {
    {"open", Operation::Open, 1, 2, "Runtime error 002 at 0001:0001.\r\n"},
    {"open_denied", Operation::Open, 1, 5, "Runtime error 005 at 0001:0001.\r\n"},
    {"open_not_ready", Operation::Open, 1, 152, "Runtime error 152 at 0001:0001.\r\n"},
    {"read", Operation::Read, 1, 162, "Runtime error 162 at 0001:0002.\r\n"},
    {"end_test", Operation::Read, 2, 6, "Runtime error 006 at 0001:0003.\r\n"},
    {"reopen", Operation::Open, 2, 4, "Runtime error 004 at 0001:0004.\r\n"},
    {"rewind_close", Operation::Close, 2, 6, "Runtime error 006 at 0001:0004.\r\n"},
    {"close", Operation::Close, 4, 6, "Runtime error 006 at 0001:0005.\r\n"},
    {"only_low_bits_printed", Operation::Open, 1, 0x0102, "Runtime error 002 at 0001:0001.\r\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Checks, FailureTest, testing::ValuesIn(FailureCases),
                         testing_support::Named);

// The open is checked before the loop begins, so its error 2 ends the run before a line can set a
// pitch.
TEST_F(RunPlayerTest, MissingScriptEndsBeforeTheSpeakerIsTouched) {
  fake::SetFile("STPSND.ELE", "");
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Report, "Runtime error 002 at 0001:0001.\r\n");
  EXPECT_EQ(r.Speaker, Events{});
}

// A directory gives error 5, where a missing file gives 2.
TEST_F(RunPlayerTest, DirectoryAsScriptIsDenied) {
  fake::SetDirectory("page.ra");
  EXPECT_EQ(fake::Run().Status, 5);
}

// TONE fills 0 to 500 ms and WAIT 500 to 1000, so the file goes during the wait. The name is not
// opened again until the rewind after that line, hence the end at 1000. An error end skips
// StopTone, which leaves 2711 as the last event.
TEST_F(RunPlayerTest, DeletedScriptEndsAtTheRewindWithTheToneSounding) {
  fake::SetFile("page.ra", fake::Lines("TONE 440 50|WAIT 50|"));
  fake::At(700, [] { fake::DeleteFile("page.ra"); });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Report, "Runtime error 002 at 0001:0004.\r\n");
  EXPECT_EQ(r.EndTimeMs, 1000u);
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}})) << "no silence on an error end";
}

// The edit at 700 falls inside the WAIT and is not heard until the rewind at 1000. The two passes
// left play the new line for 100 ms each, at 1000 and 1100, and the silence follows at 1200.
TEST_F(RunPlayerTest, EditedScriptPlaysFromTheNextRewind) {
  fake::SetFile("page.ra", fake::Lines("TONE 440 50|WAIT 50|"));
  fake::At(700, [] { fake::SetFile("page.ra", fake::Lines("TONE 880 10|")); });
  fake::SetMaxPasses(4);
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Speaker,
            (Events{{0, 2711}, {1000, 1355}, {1100, 1355}, {1200, 0}}));
}

// Reading at the end of an empty file is no error: the line comes out empty, nothing waits, and
// the end test leads to a rewind. Fifty such passes therefore finish at time 0.
TEST_F(RunPlayerTest, EmptyScriptRewindsEveryPassWithoutWaiting) {
  fake::SetFile("page.ra", "");
  fake::SetMaxPasses(50);
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 0u);
  EXPECT_EQ(r.Waits.size(), 0u);
}

}  // namespace
