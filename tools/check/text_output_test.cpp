/*
 * Compares the text report with expected wording. Report runs a script's text through CheckText
 * and a TextReport in the order a caller uses, lines first and summary last, and returns all that
 * was written. Some tests compare the whole output, others look for a phrase, and two build a
 * LineReport by hand to reach the wording without a script.
 */
#include "text_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "checked_text.h"

namespace check {
namespace {

// What the text report writes for `content`, checked as "s.ra".
std::string Report(const std::string& content, TextOptions options = {}) {
  const CheckedScript checked = CheckText(content);
  std::ostringstream out;
  TextReport report(out, "s.ra", options);
  for (const LineReport& line : checked.lines) report.Line(line);
  report.Summary(checked.result.summary);
  return out.str();
}

// The whole output is compared, so spacing and order count too. "5x" begins in column 10, after
// "TONE 440 ", and the second line at offset 13, after 11 characters and CR LF.
TEST(TextReportTest, ShowsTheLineItsFieldsWhatItDoesAndItsWarnings) {
  EXPECT_EQ(
      Report("TONE 440 5x\r\nWAIT 10\r\n"),
      "s.ra:1: \"TONE 440 5x\"\n"
      "    offset 0, command \"TONE\", first \"440\" = 440, second "
      "\"5x\" = 0\n"
      "    tone: 440 Hz, divisor 2711, heard at 440.13 Hz, then waits "
      "0 ms\n"
      "s.ra:1:10: warning: number-not-converted: the second number \"5x\" "
      "is not a number and counts as 0\n"
      "s.ra:2: \"WAIT 10\"\n"
      "    offset 13, command \"WAIT\", first \"10\" = 10, second \"\" "
      "= 0\n"
      "    wait: 100 ms\n"
      "s.ra: lines: 2, of which 2 act\n"
      "    once through: 100 ms\n"
      "    first sound: at 0 ms\n"
      "    across the rewind: continuous, 440.13 Hz sounds on into the "
      "next pass\n"
      "    warnings: 1 (1 number-not-converted)\n");
}

TEST(TextReportTest, DescribesEachAction) {
  LineReport line;
  // A fresh LineReport has NoCommand as its action.
  EXPECT_EQ(DescribeAction(line), "does nothing");
  line.action = WaitCommand;
  line.waitMs = 4;
  EXPECT_EQ(DescribeAction(line), "wait: 4 ms");
  line.action = ToneCommand;
  // The divisor stays unset, which selects the "ignored" wording.
  line.frequency = 18;
  line.waitMs = 50;
  EXPECT_EQ(DescribeAction(line),
            "tone: 18 Hz, ignored (0 to 18 Hz change nothing), then waits "
            "50 ms");
}

// The missing line end after "WAIT 2" would give a note; neither that note nor the summary may
// appear.
TEST(TextReportTest, QuietGivesOnlyWarningsAndNoNotes) {
  EXPECT_EQ(Report("WAIT 1\r\ntone 1 1\r\nWAIT 2", {true, false}),
            "s.ra:2:1: warning: lowercase-keyword: \"tone\" is not TONE: "
            "commands are upper case, so the line does nothing\n");
}

// The lower-case line does nothing and the WAIT lasts 0 ms, so the pass has neither sound nor
// time.
TEST(TextReportTest, SummaryTellsOfSilenceNotesAndAnEmptyPass) {
  std::string report = Report("tone 1 1\r\nWAIT 0", {});
  EXPECT_NE(report.find("once through: 0 ms (nothing waits"),
            std::string::npos);
  EXPECT_NE(report.find("first sound: none"), std::string::npos);
  EXPECT_NE(report.find("across the rewind: silent"), std::string::npos);
  EXPECT_NE(report.find("s.ra:2: note: no-line-end-at-end"), std::string::npos);
  EXPECT_NE(report.find("notes: 1 no-line-end-at-end"), std::string::npos);
}

// WAIT 30 puts the first sound at 300 ms, a gap that the held pitch fills from the second pass on.
TEST(TextReportTest, SummaryTellsThatTheRewindFillsTheSilentStart) {
  std::string report = Report("WAIT 30\r\nTONE 440 10\r\n", {});
  EXPECT_NE(report.find("440.13 Hz sounds on into the next pass and through "
                        "its first 300 ms, silent the first time"),
            std::string::npos);
}

// The lower-case command gives a warning, so a label that could be coloured is present in both
// runs.
TEST(TextReportTest, ColourOnlyWhenAsked) {
  EXPECT_EQ(Report("tone 1 1\r\n", {}).find('\x1b'), std::string::npos);
  EXPECT_NE(Report("tone 1 1\r\n", {false, true}).find("\x1b["),
            std::string::npos);
}

// Quote and backslash get a backslash, the tab its short form, and other bytes two upper-case
// hexadecimal digits.
TEST(TextReportTest, UnprintableBytesAreEscaped) {
  std::string report = Report(std::string("WAIT 1 \"\\\t\x01\xff\r\n"), {});
  EXPECT_NE(report.find("s.ra:1: \"WAIT 1 \\\"\\\\\\t\\x01\\xFF\"\n"),
            std::string::npos);
}

// Spaces and colons leave a name bare; a control or non-ASCII byte puts it in quotes with escapes,
// so that it cannot act on a terminal.
TEST(TextReportTest, NamesAreShownLikeScriptBytes) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"s.ra", "s.ra"},
      {"my song: 2.ra", "my song: 2.ra"},
      {"a\x1b[2Jb.ra", "\"a\\x1B[2Jb.ra\""},
      {"line\rend.ra", "\"line\\x0Dend.ra\""},
      {"caf\xc3\xa9.ra", "\"caf\\xC3\\xA9.ra\""},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TextReport report(out, c.name, {});
    LineReport line;
    line.number = 1;
    report.Line(line);
    report.Summary(ScriptSummary{});
    // Searching backwards from position 0 matches only at the start, so the output must begin with
    // the name.
    EXPECT_EQ(out.str().rfind(c.shown + ":1: ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("\n" + c.shown + ": lines:"), std::string::npos)
        << out.str();
  }
}

}  // namespace
}  // namespace check
