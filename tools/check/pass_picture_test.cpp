#include "pass_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace check {
namespace {

LineReport Tone(uint64_t number, double pitchHz, uint16_t waitMs) {
  LineReport line;
  line.number = number;
  line.action = Action::Tone;
  line.text = "TONE";
  line.pitchHz = pitchHz;
  line.waitMs = waitMs;
  return line;
}

ScriptSummary SummaryOf(const std::vector<LineReport>& lines) {
  ScriptSummary summary;
  for (const LineReport& line : lines) {
    summary.lines++;
    if (line.pitchHz && !summary.firstSoundMs) {
      summary.firstSoundMs = summary.passMs;
    }
    if (line.pitchHz) summary.rewindPitchHz = line.pitchHz;
    summary.passMs += line.waitMs.value_or(0);
  }
  return summary;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    count++;
  }
  return count;
}

struct NoteCase {
  const char* label;
  double pitchHz;
  const char* note;
  int cents;
};

class NoteNameTest : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteNameTest, NamesTheNearestNote) {
  const NoteCase& c = GetParam();
  EXPECT_EQ(NoteName(c.pitchHz), c.note);
  EXPECT_EQ(CentsFromNote(c.pitchHz), c.cents);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, NoteNameTest,
    testing::Values(NoteCase{"A4", 440.0, "A4", 0},
                    NoteCase{"HeardA4", 1193181.0 / 2711, "A4", 0},
                    NoteCase{"MiddleC", 261.63, "C4", 0},
                    NoteCase{"Sharp", 466.16, "A#4", 0},
                    NoteCase{"LowestHeard", 19.0, "D#0", -40},
                    NoteCase{"NearC0", 16.0, "C0", -38},
                    NoteCase{"Highest", 1193181.0, "D16", -14}),
    [](const testing::TestParamInfo<NoteCase>& info) {
      return std::string(info.param.label);
    });

TEST(PassPictureTest, OneBarPerWaitAndOneMarkPerWarnedLine) {
  std::vector<LineReport> lines = {Tone(1, 440, 100), Tone(2, 880, 0),
                                   Tone(3, 660, 200)};
  lines[1].warnings.push_back({Warning::IgnoredText, "x"});
  std::string svg = DrawPass(lines, SummaryOf(lines), "s.ra");
  // Two bars in the pass and the same two in the start of the next.
  EXPECT_EQ(Count(svg, "class=\"tone\" data-line=\"1\""), 2u);
  EXPECT_EQ(Count(svg, "class=\"tone\" data-line=\"2\""), 0u);
  EXPECT_EQ(Count(svg, "class=\"warning\" data-line=\"2\""), 1u);
}

TEST(PassPictureTest, AnyBytesGiveAsciiMarkup) {
  LineReport line = Tone(1, 440, 10);
  line.text = std::string("<&>\"\0\xff", 6);
  line.warnings.push_back({Warning::TabInLine, "\x01 <tab>"});
  std::string svg = DrawPass({line}, SummaryOf({line}), "\xe9<name>.ra");
  EXPECT_TRUE(std::all_of(svg.begin(), svg.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != '\0';
  }));
  EXPECT_NE(svg.find("&lt;&amp;&gt;&quot;\\x00\\xFF"), std::string::npos);
  EXPECT_NE(svg.find("\\xE9&lt;name&gt;.ra"), std::string::npos);
}

TEST(PassPictureTest, AHugeScriptGivesABoundedPicture) {
  PassPicture picture;
  std::vector<LineReport> lines;
  ScriptSummary summary;
  for (uint64_t i = 1; i <= PassPicture::MaxBars + 500; i++) {
    LineReport line = Tone(i, 200 + i % 500, 10);
    line.warnings.push_back({Warning::IgnoredText, "x"});
    picture.Add(line);
    summary.passMs += 10;
  }
  summary.rewindPitchHz = 300;
  summary.firstSoundMs = 0;
  EXPECT_EQ(picture.Bars().size(), PassPicture::MaxBars);
  EXPECT_EQ(picture.Marks().size(), PassPicture::MaxMarks);
  std::string svg = picture.Svg(summary, "huge.ra");
  EXPECT_NE(svg.find("only the first"), std::string::npos);
}

}  // namespace
}  // namespace check
