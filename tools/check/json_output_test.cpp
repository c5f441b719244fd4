/*
 * Checks the JSON report by parsing what it wrote and comparing values, so that spacing does not
 * matter. Most tests use Document, which runs a script through the checker and hands each line,
 * then the summary, to a JsonReport. The two error tests drive the report by hand, since Document
 * passes no error. The expected numbers therefore depend on the line analysis and its warnings as
 * well as on the writer.
 */
#include "json_output.h"

#include <gtest/gtest.h>

#include <sstream>

#include "checked_text.h"

namespace check {
namespace {

// The document that --json writes for `content`.
Json Document(const std::string& content,
              size_t lineObjectLimit = DefaultLineObjectLimit) {
  const CheckedScript checked = CheckText(content);
  std::ostringstream out;
  JsonReport report(out, "page.ra", lineObjectLimit);
  for (const LineReport& line : checked.lines) report.Line(line);
  report.Finish(checked.result.summary);
  return Json::parse(out.str());
}

TEST(JsonReportTest, GivesEveryLineAndTheSummary) {
  Json document = Document("TONE  440 50\r\nWAIT 10\r\ntone 5 1\r\n");
  Json expected = Json::parse(R"({
    "file": "page.ra",
    "lines": [
      {"line": 1, "offset": 0, "command": "TONE", "first_text": "",
       "second_text": "440", "first": 0, "second": 440, "action": "tone",
       "frequency": 0, "divisor": null, "pitch_hz": null, "wait_ms": 4400,
       "warnings": ["space-in-column-6", "ignored-tone", "ignored-text"],
       "columns": [6, 6, 11]},
      {"line": 2, "offset": 14, "command": "WAIT", "first_text": "10",
       "second_text": "", "first": 10, "second": 0, "action": "wait",
       "frequency": null, "divisor": null, "pitch_hz": null, "wait_ms": 100,
       "warnings": [], "columns": []},
      {"line": 3, "offset": 23, "command": "tone", "first_text": "5",
       "second_text": "1", "first": 5, "second": 1, "action": "nothing",
       "frequency": null, "divisor": null, "pitch_hz": null, "wait_ms": null,
       "warnings": ["lowercase-keyword"], "columns": [1]}
    ],
    "summary": {"lines": 3, "acting_lines": 2, "pass_ms": 4500,
                "first_sound_ms": null, "continuous_across_rewind": false,
                "lines_omitted": 0, "bytes_read": 33,
                "byte_limit_reached": false}
  })");
  // The details are prose, checked elsewhere; the counts are checked below.
  for (Json& line : document["lines"]) {
    EXPECT_EQ(line["details"].size(), line["warnings"].size());
    line.erase("details");
  }
  Json counts = document["summary"]["warnings"];
  document["summary"].erase("warnings");
  // An ordered_json object compares its keys in sequence, so this holds the order of the keys as
  // well as their values.
  EXPECT_EQ(document, expected);
  EXPECT_EQ(counts.size(), WarningKindCount);
  EXPECT_EQ(counts["space-in-column-6"], 1);
  EXPECT_EQ(counts["lowercase-keyword"], 1);
  EXPECT_EQ(counts["inaudible"], 0);
}

TEST(JsonReportTest, SoundingToneGivesDivisorAndPitch) {
  Json line = Document("TONE 440 50\r\n")["lines"][0];
  EXPECT_EQ(line["frequency"], 440);
  // 1193181 / 440 is 2711.8, cut to 2711; the pitch is worked back from the cut divisor and so
  // lies a little above 440 Hz.
  EXPECT_EQ(line["divisor"], 2711);
  EXPECT_NEAR(line["pitch_hz"].get<double>(), 1193181.0 / 2711, 1e-9);
  Json summary = Document("WAIT 7\r\nTONE 440 50\r\n")["summary"];
  EXPECT_EQ(summary["first_sound_ms"], 70);
  EXPECT_EQ(summary["continuous_across_rewind"], true);
}

TEST(JsonReportTest, LineObjectsStopAtTheLimitAndTheSummaryCountsTheRest) {
  Json document = Document("WAIT 1\r\nWAIT 2\r\nWAIT 3\r\nWAIT 4\r\n", 2);
  ASSERT_EQ(document["lines"].size(), 2u);
  EXPECT_EQ(document["lines"][1]["first"], 2);
  EXPECT_EQ(document["summary"]["lines"], 4);
  EXPECT_EQ(document["summary"]["lines_omitted"], 2);
  // The waits of all four lines, (1 + 2 + 3 + 4) x 10 ms: the limit cuts the line objects, not the
  // sums.
  EXPECT_EQ(document["summary"]["pass_ms"], 100);
}

TEST(JsonReportTest, AnyByteSurvivesAsTheCharacterOfItsCode) {
  Json line = Document(std::string("WAIT 1 \x01\xe9\xff\r\n"))["lines"][0];
  // Had the raw bytes gone to the dump, E9 and FF would have come out as replacement characters.
  EXPECT_EQ(line["second_text"], "\x01\u00e9\u00ff");
}

TEST(JsonReportTest, UnreadableScriptGivesTheFileAndTheError) {
  std::ostringstream out;
  JsonReport report(out, "missing.ra");
  // No line was reported before this, so neither "lines" nor "summary" may appear.
  report.Finish(ScriptSummary{}, "No such file or directory");
  EXPECT_EQ(Json::parse(out.str()), Json::parse(R"({"file": "missing.ra",
                            "error": "No such file or directory"})"));
}

TEST(JsonReportTest, ReadErrorAfterSomeLinesKeepsThemAndAddsTheError) {
  std::ostringstream out;
  JsonReport report(out, "s.ra");
  LineReport line;
  line.number = 1;
  report.Line(line);
  ScriptSummary summary;
  summary.lines = 1;
  report.Finish(summary, "Input/output error");
  Json document = Json::parse(out.str());
  EXPECT_EQ(document["lines"].size(), 1u);
  EXPECT_EQ(document["summary"]["lines"], 1);
  EXPECT_EQ(document["error"], "Input/output error");
}

}  // namespace
}  // namespace check
