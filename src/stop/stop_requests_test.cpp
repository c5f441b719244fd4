/*
 * Plays a short script on the fake platform with no pass limit, makes stop files, keys and breaks
 * appear at chosen milliseconds, and checks the exit status, end time, screen and speaker events.
 * Each line of the fixture's script lasts 1,000 ms, so the end time tells how many lines played.
 * An orderly end gives status 0 and a last speaker event with divisor 0; a break gives 255.
 */
#include "stop/stop_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "platform/keyboard.h"

namespace {

using fake::Operation;
using fake::SpeakerEvent;
using Events = std::vector<SpeakerEvent>;

// Must equal StopFileName, or the player would not look for the file that these tests create.
const char Stop[] = "STPSND.ELE";
const char BreakMark[] = "^C\r\n";

class StopTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::SetMaxPasses(0);  // only the requests under test end a run
    fake::SetFile("page.ra", fake::Lines("TONE 440 100|WAIT 100|"));
  }
  // Counts buffer refills, not lines: the whole script fits into one read.
  static int Reads(const fake::RunResult& r) {
    int reads = 0;
    for (const auto& call : r.Calls) reads += call.Kind == Operation::Read;
    return reads;
  }
};

TEST_F(StopTest, StopFileAtStartStopsBeforeAnyLineButAfterTheOpen) {
  fake::SetFile(Stop, "");
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Calls.front().Kind, Operation::Open);
  EXPECT_EQ(Reads(r), 0);
  EXPECT_EQ(r.Speaker, (Events{{0, 0}})) << "StopTone runs all the same";
  EXPECT_FALSE(fake::FileIsOpen("page.ra"));
  EXPECT_EQ(r.Report + r.Screen, "");
}

// The script is opened before the stop file is looked for, so the failed open decides the status.
TEST_F(StopTest, StopFileWithoutScriptStillReportsTheMissingScript) {
  fake::DeleteFile("page.ra");
  fake::SetFile(Stop, "");
  EXPECT_EQ(fake::Run().Status, 2);
}

// 1,500 ms is halfway through the second line; the file is found before a third line can start.
TEST_F(StopTest, StopFileCreatedDuringAWaitActsAfterTheWait) {
  fake::At(1500, [] { fake::SetFile(Stop, "anything"); });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 2000u) << "the wait runs to its end";
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}, {2000, 0}}));
}

// The key arrives just as the third wait ends, in time for that pass's poll.
TEST_F(StopTest, DirectoryNamedLikeTheStopFileDoesNotCount) {
  fake::SetDirectory(Stop);
  fake::At(3000, [] { fake::PressKey(27, 1); });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 3000u) << "stopped by the ESC only";
}

// The first two probes fail with errors 4 and 152, so two lines of 1,000 ms play before the file
// is seen.
TEST_F(StopTest, FailedProbeCountsAsAbsentAndLeavesNothingBehind) {
  fake::SetFile(Stop, "");
  fake::FailNth(Operation::Probe, 1, 4);  // no free handle
  fake::FailNth(Operation::Probe, 2, 152);
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 2000u) << "found at the third probe";
  EXPECT_EQ(r.Report, "");
}

// ESC is read by the poll at 1,000 ms. The next pass still looks for the stop file, which makes
// that probe the last call but one, and then stops without playing the second line.
TEST_F(StopTest, EscDuringAWaitStopsAtTheNextPassAfterOneMoreProbe) {
  fake::At(500, [] { fake::PressKey(27, 1); });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 1000u);
  EXPECT_EQ(Reads(r), 1);
  EXPECT_EQ(r.Calls[r.Calls.size() - 2].Kind, Operation::Probe);
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}, {1000, 0}}));
}

// Each poll takes one code: a at 1,000 ms, b at 2,000 and ESC at 3,000.
TEST_F(StopTest, KeysAheadOfEscLetOneMoreLinePlayEach) {
  fake::At(500, [] {
    fake::PressKey('a', 30);
    fake::PressKey('b', 48);
    fake::PressKey(27, 1);
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 3000u);
}

TEST_F(StopTest, KeyWithoutACharacterTakesTwoPassesAndDoesNotStop) {
  fake::At(500, [] {
    fake::PressKey(0, 72);  // Up
    fake::PressKey(27, 1);
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.EndTimeMs, 3000u) << "codes 0 and 72, then ESC";
}

// The polls read 0 at 1,000 ms and 27 at 2,000, and the comparison with EscapeCode does not tell a
// scan code from a character.
TEST_F(StopTest, ScanCodeOf27StopsLikeEsc) {
  fake::At(500, [] { fake::PressKey(0, 27); });  // Alt-[ on a PC
  EXPECT_EQ(fake::Run().EndTimeMs, 2000u);
}

// Code 3 equals BreakKeyCode, but only BreakPending makes a break, so this key is passed over and
// the ESC ends the run.
TEST_F(StopTest, TypedControlCIsAnOrdinaryCode) {
  fake::At(500, [] {
    fake::PressKey(3, 46);
    fake::PressKey(27, 1);
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Screen, "");
}

// A pending break is acted on only after the poll has taken a code. The run then ends without
// StopTone and without closing the script.
TEST_F(StopTest, BreakKeyDuringAWaitEndsAtThePollWithTheToneSounding) {
  fake::At(500, [] {
    fake::PressKey('x', 45);
    fake::PressBreakKey();
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.EndTimeMs, 1000u) << "the wait runs to its end";
  EXPECT_EQ(r.Screen, BreakMark);
  EXPECT_EQ(r.Report, "");
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}}));
  EXPECT_TRUE(fake::FileIsOpen("page.ra")) << "no orderly shutdown";
  EXPECT_TRUE(r.HandlersRestored);
}

// Keys typed after the break are thrown away with it, so the ESC among them cannot lead to status
// 0.
TEST_F(StopTest, BreakKeyEmptiesTheQueue) {
  fake::At(500, [] {
    fake::PressBreakKey();
    fake::PressKey('y', 21);
    fake::PressKey(27, 1);
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_FALSE(PlatformKeyAvailable());
}

// ESC alone would end with 0 on the next pass, but the break is acted on right after the poll of
// this one.
TEST_F(StopTest, EscAndBreakInTheSameWaitEndWith255) {
  fake::At(500, [] {
    fake::PressKey(27, 1);
    fake::PressBreakKey();
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Screen, BreakMark);
}

TEST_F(StopTest, BreakPendingAtTheEndTurnsAnErrorEndInto255) {
  fake::At(500, [] {
    fake::PressBreakKey();
    fake::DeleteFile("page.ra");
  });
  // The one-line script is rewound right after the wait, before the poll,
  // so the failure comes first and only EndProgram sees the break.
  fake::SetFile("page.ra", fake::Lines("TONE 440 50|"));
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Report, "") << "no run-time error report";
  EXPECT_EQ(r.Screen, BreakMark);
}

// The wait ends at 500 ms and the poll finds nothing. The next probe finds the stop file and
// presses the break in the same moment, too late for another poll, so the ending itself has to
// turn 0 into 255.
TEST_F(StopTest, BreakPendingAtTheEndTurnsAnOrderlyEndInto255) {
  fake::SetFile("page.ra", fake::Lines("WAIT 50|"));
  fake::At(100, [] { fake::SetFile(Stop, ""); });
  // Pressed after the last poll, while the player is already stopping: the
  // probe's open is the moment.
  fake::At(400, [] {
    fake::OnNextCall(Operation::Probe, [] { fake::PressBreakKey(); });
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Screen, BreakMark);
  EXPECT_EQ(r.Speaker, (Events{{500, 0}})) << "the shutdown had run";
}

// Raised in the middle of the second line, this break leaves neither a mark nor a closing speaker
// event: it does not pass through the poll or the orderly shutdown.
TEST_F(StopTest, SystemBreakEndsAtOnceWithoutWritingAnything) {
  fake::At(1500, [] { fake::RaiseSystemBreak(); });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.EndTimeMs, 2000u) << "raised inside the next service call";
  EXPECT_EQ(r.Report + r.Screen, "");
  EXPECT_EQ(r.Speaker, (Events{{0, 2711}}));
  EXPECT_TRUE(r.HandlersRestored);
}

// The pending break key is the only difference from the test before, so the mark comes from it.
TEST_F(StopTest, SystemBreakWithABreakKeyPendingWritesTheMark) {
  fake::At(1500, [] {
    fake::PressBreakKey();
    fake::RaiseSystemBreak();
  });
  fake::RunResult r = fake::Run();
  EXPECT_EQ(r.Status, 255);
  EXPECT_EQ(r.Screen, BreakMark);
}

}  // namespace
