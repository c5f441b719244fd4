/*
 * Checks the three ways a log can work, summing up, handing on and dropping, and the grouping of
 * digits in counts. The helper Add builds the text callback from plain strings, so each test lists
 * only kind, time, place and wording.
 */
#include "import_warnings.h"

#include <gtest/gtest.h>

namespace melody {
namespace {

void Add(WarningLog* log, const std::string& kind, Time when,
         const std::string& where, const std::string& text,
         const std::string& many) {
  // Capturing by reference is enough, because the log calls this before its Add returns, if at
  // all.
  log->Add(kind, when, [&] { return WarningText{{where, text}, many}; });
}

TEST(WarningLog, OneLineForEachKindWithTheCountAndTheFirstPlaces) {
  WarningLog log;
  // Added first but with the latest time, 50, so it must come out last: the order follows time,
  // not arrival.
  Add(&log, "late", 50, "9:1", "a late one", "late ones");
  for (int i = 0; i < 1234567; ++i) {
    Add(&log, "short", i, "1:" + std::to_string(i + 1), "a short note",
        "short notes joined");
  }
  Add(&log, "pair", 10, "2:1", "one of a pair", "of a pair");
  Add(&log, "pair", 20, "2:5", "the other", "of a pair");
  std::vector<Warning> summary = log.Summary();
  ASSERT_EQ(summary.size(), 3u);
  // In the order of the first of each.
  EXPECT_EQ(summary[0].where, "1:1");
  // Three places are named, which leaves 1,234,567 - 3 = 1,234,564.
  EXPECT_EQ(summary[0].text,
            "1,234,567 short notes joined (at 1:1; 1:2; 1:3; 1,234,564 more, "
            "named with --verbose)");
  EXPECT_EQ(summary[1].where, "2:1");
  EXPECT_EQ(summary[1].text, "2 of a pair (at 2:1; 2:5)");
  EXPECT_EQ(summary[2].where, "9:1");
  // A kind seen once keeps its own text, without count or places.
  EXPECT_EQ(summary[2].text, "a late one");
}

TEST(WarningLog, EveryWarningAsItComesWhenAskedAndNothingKept) {
  std::vector<Warning> told;
  WarningLog log([&](const Warning& warning) { told.push_back(warning); });
  Add(&log, "short", 0, "1:1", "first", "many");
  Add(&log, "short", 1, "1:5", "second", "many");
  ASSERT_EQ(told.size(), 2u);
  // The second of the same kind arrives with its own text, not merged into the first.
  EXPECT_EQ(told[1].where, "1:5");
  EXPECT_EQ(told[1].text, "second");
  EXPECT_TRUE(log.Summary().empty());
}

TEST(WarningLog, ALogOfNoneKeepsNothing) {
  WarningLog log = WarningLog::None();
  Add(&log, "short", 0, "1:1", "first", "many");
  EXPECT_TRUE(log.Summary().empty());
}

TEST(WarningLog, CountsAreWrittenInThousands) {
  EXPECT_EQ(Counted(0), "0");
  EXPECT_EQ(Counted(999), "999");
  EXPECT_EQ(Counted(1000), "1,000");
  EXPECT_EQ(Counted(2999999), "2,999,999");
}

}  // namespace
}  // namespace melody
