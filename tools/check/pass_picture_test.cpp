/*
 * Feeds hand-made line reports to the pass picture and checks the SVG text that comes back, as
 * well as the note names and cents on their own. Tone and Wait build the reports, SummaryOf adds
 * up their totals, and DrawPass turns both into markup. The checks then search that markup for
 * strings or read the tone bars back as numbers through DrawnBars, so they depend on its class
 * names, data attributes and frame coordinates.
 */
#include "pass_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace check {
namespace {

// A wait of 0 is stored as a value and not left unset, so such a line still sets a pitch but takes
// no time in the pass.
LineReport Tone(uint64_t number, double pitchHz, uint16_t waitMs) {
  LineReport line;
  line.number = number;
  line.action = ToneCommand;
  line.text = "TONE";
  line.pitchHz = pitchHz;
  line.waitMs = waitMs;
  return line;
}

LineReport Wait(uint64_t number, uint16_t waitMs) {
  LineReport line;
  line.number = number;
  line.action = WaitCommand;
  line.text = "WAIT";
  line.waitMs = waitMs;
  return line;
}

// A sound starts at the time summed before its own line's wait is added. A wait of 410 followed by
// a tone of no wait gives a first sound at 410 ms, a pass of 410 ms and that tone as the pitch of
// the rewind.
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

// Cents are signed and rounded: 1193181 / 2711 is about 440.126 Hz, just under half a cent above
// A4 and so 0, while 19 Hz lies 40 cents below D#0 at about 19.445 Hz.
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
      // GoogleTest accepts only letters, digits and underscores here and needs each name to be
      // unique, so a note such as A#4 could not serve.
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
  // The length is given because the text holds a NUL: without it the string would end after the
  // four markup characters and the last two bytes would go untested.
  line.text = std::string("<&>\"\0\xff", 6);
  line.warnings.push_back({Warning::TabInLine, "\x01 <tab>"});
  std::string svg = DrawPass({line}, SummaryOf({line}), "\xe9<name>.ra");
  EXPECT_TRUE(std::all_of(svg.begin(), svg.end(), [](char c) {
    // Where char is signed, a byte above 0x7F is negative and would pass the comparison without
    // the cast.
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
    // Every line adds its time, also those beyond the bar limit, so the summary describes the
    // whole script while the picture holds only its start.
    summary.passMs += 10;
  }
  summary.rewindPitchHz = 300;
  summary.firstSoundMs = 0;
  EXPECT_EQ(picture.Bars().size(), PassPicture::MaxBars);
  EXPECT_EQ(picture.Marks().size(), PassPicture::MaxMarks);
  std::string svg = picture.Svg(summary, "huge.ra");
  EXPECT_NE(svg.find("only the first"), std::string::npos);
}

// Each bar's line, line of its pitch, pass, x, y and width, as drawn.
struct DrawnBar {
  int line, pitchLine, pass;
  double x, y, width;
};

// The value of attribute `name` in the element that starts at `at`.
std::string Attribute(const std::string& svg, size_t at,
                      const std::string& name) {
  const size_t end = svg.find('>', at);
  // The space in front keeps a short name from matching the tail of a longer one: "line" does not
  // find data-line.
  const size_t start = svg.find(" " + name + "=\"", at);
  // A match beyond the closing bracket belongs to a later element and counts as missing. DrawnBars
  // then passes the empty string to stoi or stod, which throws and fails the test.
  if (start == std::string::npos || start > end) return "";
  const size_t value = start + name.size() + 3;
  return svg.substr(value, svg.find('"', value) - value);
}

std::vector<DrawnBar> DrawnBars(const std::string& svg) {
  std::vector<DrawnBar> bars;
  const std::string tone = "<rect class=\"tone\"";
  for (size_t at = svg.find(tone); at != std::string::npos;
       at = svg.find(tone, at + 1)) {
    bars.push_back({std::stoi(Attribute(svg, at, "data-line")),
                    std::stoi(Attribute(svg, at, "data-pitch-line")),
                    std::stoi(Attribute(svg, at, "data-pass")),
                    std::stod(Attribute(svg, at, "x")),
                    std::stod(Attribute(svg, at, "y")),
                    std::stod(Attribute(svg, at, "width"))});
  }
  return bars;
}

// The pitch a pass ends on, set by a TONE line of no wait, sounds through
// the rewind: the bars that carry it name that line and lie in the frame.
TEST(PassPictureTest, APitchSetWithoutAWaitIsCarriedByItsLine) {
  struct Case {
    const char* label;
    std::vector<LineReport> lines;
    int carriedLine;  // the first bar of pass 2 holds its pitch
  };
  const std::vector<Case> cases = {
      {"silence, then a high tone of no wait",
       {Wait(1, 410), Tone(2, 3380.12, 0)},
       2},
      {"the last pitch below the others",
       {Wait(1, 100), Tone(2, 1098.69, 100), Wait(3, 50), Tone(4, 656.32, 0)},
       4},
      {"the lowest and the highest pitch",
       {Wait(1, 10), Tone(2, 19, 10), Tone(3, 20000, 0)},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<DrawnBar> bars =
        DrawnBars(DrawPass(c.lines, SummaryOf(c.lines), "s.ra"));
    auto carried = std::find_if(bars.begin(), bars.end(),
                                [](const DrawnBar& b) { return b.pass == 2; });
    // The iterator is dereferenced below, so a picture without a second pass has to stop the test
    // here.
    ASSERT_NE(carried, bars.end());
    EXPECT_EQ(carried->line, 1);
    EXPECT_EQ(carried->pitchLine, c.carriedLine);
    for (const DrawnBar& bar : bars) {
      EXPECT_GE(bar.y, 56) << bar.line;                   // the frame's top
      EXPECT_LE(bar.y + 8, 352) << bar.line;              // its bottom
      EXPECT_GE(bar.x, 64) << bar.line;                   // its left
      // The small slack allows for x and width being read from decimal text and then added.
      EXPECT_LE(bar.x + bar.width, 936.001) << bar.line;  // its right
    }
  }
}

// No line waits: the player rereads the script at once, and the last pitch
// set sounds without end, drawn across the whole picture.
TEST(PassPictureTest, APassOfNoTimeHoldsItsLastPitch) {
  struct Case {
    const char* label;
    std::vector<LineReport> lines;
    int heldLine;  // 0: nothing sounds
    const char* note;
  };
  const std::vector<Case> cases = {
      {"one tone", {Tone(1, 440, 0)}, 1, "440.00 Hz (A4 +0 cents) sounds on"},
      {"the last of two tones",
       {Tone(1, 440, 0), Tone(2, 880, 0)},
       2,
       "880.00 Hz (A5 +0 cents) sounds on"},
      {"a tone, then a wait of 0", {Tone(1, 440, 0), Wait(2, 0)}, 1, "440"},
      {"no tone", {Wait(1, 0)}, 0, "the pitch never changes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string svg = DrawPass(c.lines, SummaryOf(c.lines), "s.ra");
    std::vector<DrawnBar> bars = DrawnBars(svg);
    EXPECT_NE(svg.find(c.note), std::string::npos) << svg;
    EXPECT_EQ(Count(svg, "0.001 s"), 0u);
    // With no tone there is no bar, and the checks below index the first one.
    if (c.heldLine == 0) {
      EXPECT_TRUE(bars.empty());
      continue;
    }
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].line, c.heldLine);
    EXPECT_EQ(bars[0].pitchLine, c.heldLine);
    EXPECT_DOUBLE_EQ(bars[0].x, 64);
    // From 64 this reaches 936, the full width of the frame.
    EXPECT_DOUBLE_EQ(bars[0].width, 872);
    // A single pitch spans no range, so the bar must come out strictly between the edges and not
    // on one of them.
    EXPECT_GT(bars[0].y, 56);
    EXPECT_LT(bars[0].y + 8, 352);
    EXPECT_NE(svg.find("without end: no line waits"), std::string::npos);
  }
}

TEST(PassPictureTest, ACutOffBarGivesItsLinesOwnWait) {
  // The next pass is drawn up to the end of its first tone's wait or a
  // fifth of the pass: the long second tone is cut off.
  std::vector<LineReport> lines = {Tone(1, 440, 100), Tone(2, 880, 900)};
  std::string svg = DrawPass(lines, SummaryOf(lines), "s.ra");
  EXPECT_NE(svg.find("for 900 ms, 1.1 s to 2 s; drawn up to 1.2 s"),
            std::string::npos)
      << svg;
}

}  // namespace
}  // namespace check
