// Fault injection over whole runs, as a countdown: fail call 1, 2, 3, ... of
// a bounded run (counting every file operation), with every error the
// platforms give, until a run ends before the call to fail is reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace {

using fake::Call;
using fake::Operation;

// Every line waits, so a read before a line's wait belongs to reading the
// line and a read after it to the end-of-script test.  The second line is
// longer than the buffer, so reading it takes two requests.
const std::string Script =
    fake::Lines("TONE 440 1|WAIT 1 " + std::string(150, 'x') + "|TONE 880 1|");
const uint64_t Passes = 8;

const ErrorNumber Errors[] = {2, 3, 4, 5, 6, 8, 150, 152, 162};

// Call `n` fails with `error`; 0 fails none.
fake::RunResult RunWithFault(int n, ErrorNumber error) {
  fake::Reset();
  fake::SetFile("page.ra", Script);
  fake::SetMaxPasses(Passes);
  fake::FailCall(n, error);
  return fake::Run();
}

enum Check {
  NoCheck,
  OpenCheck,
  ReadCheck,
  EndTestCheck,
  ReopenCheck,
  CloseCheck
};

// Which check of the run cycle sees a failure of call `index`, worked out
// from the calls around it (of the clean run or of the run it failed in).
Check CheckSeeing(const std::vector<Call>& calls, size_t index) {
  const Call& call = calls[index];
  if (call.Kind == Operation::Probe) return NoCheck;
  if (call.Kind == Operation::Open) return index == 0 ? OpenCheck : ReopenCheck;
  if (call.Kind == Operation::Close) {
    if (index > 0 && calls[index - 1].Kind == Operation::Probe) return NoCheck;
    return index + 1 < calls.size() ? ReopenCheck : CloseCheck;
  }
  // A read: find the probe that began its pass.
  size_t probe = index;
  while (calls[probe].Kind != Operation::Probe) probe--;
  return call.WaitsBefore == calls[probe].WaitsBefore ? ReadCheck
                                                      : EndTestCheck;
}

std::string ExpectedReport(ErrorNumber error, Check check) {
  char report[40];
  std::snprintf(report, sizeof report, "Runtime error %03d at 0001:%04X.\r\n",
                error & 0xFF, static_cast<unsigned>(check));
  return report;
}

TEST(FaultInjectionTest, EveryCallEveryErrorEndsAtItsCheck) {
  const fake::RunResult clean = RunWithFault(0, 0);
  ASSERT_EQ(clean.Status, 0);
  // The fixture must reach every check, or the loop below proves little.
  std::vector<bool> reached(CloseCheck + 1);
  for (size_t i = 0; i < clean.Calls.size(); i++) {
    reached[CheckSeeing(clean.Calls, i)] = true;
  }
  ASSERT_EQ(reached, std::vector<bool>(CloseCheck + 1, true));
  size_t index = 0;
  for (bool hit = true; hit; index++) {
    for (ErrorNumber error : Errors) {
      SCOPED_TRACE("call " + std::to_string(index + 1) + ", error " +
                   std::to_string(error));
      const fake::RunResult r =
          RunWithFault(static_cast<int>(index + 1), error);
      hit = r.FaultHit;
      if (!hit) {
        // The countdown ran past the last call: the run is the clean one.
        EXPECT_EQ(index, clean.Calls.size());
        EXPECT_EQ(r.Status, 0);
        break;
      }
      const Operation kind = r.Calls[index].Kind;
      const Check check = CheckSeeing(clean.Calls, index);
      EXPECT_EQ(check, CheckSeeing(r.Calls, index));
      EXPECT_TRUE(r.HandlersRestored);
      EXPECT_EQ(r.Screen, "");
      for (const Call& call : r.Calls) EXPECT_NE(call.Name, "<after end>");
      if (check == NoCheck) {
        // A probe's failure means "no stop file"; nothing else changes.
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Report, "");
        if (r.Waits.size() == clean.Waits.size()) {
          EXPECT_EQ(r.Speaker, clean.Speaker);
        } else {
          // The probe that would have found the stop file failed: one more
          // line plays, and the next probe finds it.
          EXPECT_EQ(r.Waits.size(), clean.Waits.size() + 1);
        }
        continue;
      }
      EXPECT_EQ(r.Status, error & 0xFF);
      EXPECT_EQ(r.Report, ExpectedReport(error, check));
      // The failed call is the last one, but for the open that a rewind
      // tries after its close failed.
      const bool rewindClose = check == ReopenCheck && kind == Operation::Close;
      EXPECT_EQ(r.Calls.size(), index + (rewindClose ? 2 : 1));
      // Only the orderly shutdown silences the speaker, and a failed close
      // there comes after it.
      const bool silenced = !r.Speaker.empty() && r.Speaker.back().Divisor == 0;
      EXPECT_EQ(silenced, check == CloseCheck);
    }
  }
}

}  // namespace
