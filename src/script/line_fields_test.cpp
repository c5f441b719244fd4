/*
 * Puts lines straight into the global ScriptLine, runs CutLineFields and compares the global
 * fields with worked examples. Further tests cover the longest line, leftovers between lines, and
 * the short string functions for trimming, assigning and appending.
 */
#include "script/line_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "script/short_string.h"

namespace {

// Built from the length, since the bytes of a short string have no terminating zero to stop at.
std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Text), s.Length);
}

void SetLine(const std::string& line) {
  // The line may have at most 255 characters; the cast would turn a size of 256 into a length of
  // 0.
  ScriptLine.Length = static_cast<uint8_t>(line.size());
  for (size_t i = 0; i < line.size(); i++) {
    ScriptLine.Text[i] = static_cast<uint8_t>(line[i]);
  }
}

// The texts are those left after trimming. They are checked beside the numbers because 0 alone
// does not tell an empty field from one that failed to convert, such as "5x".
struct CutCase {
  std::string line, command, first, second;
  int32_t firstNumber, secondNumber;
};

class CutLineFieldsTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutLineFieldsTest, CutsTrimsAndConverts) {
  const CutCase& c = GetParam();
  SetLine(c.line);
  CutLineFields();
  EXPECT_EQ(Text(CommandText), c.command);
  EXPECT_EQ(Text(FirstNumberText), c.first);
  EXPECT_EQ(Text(SecondNumberText), c.second);
  EXPECT_EQ(FirstNumber, c.firstNumber);
  EXPECT_EQ(SecondNumber, c.secondNumber);
}

// clang-format off
const CutCase CutCases[] = {
    {"TONE 440 50", "TONE", "440", "50", 440, 50},
    {"WAIT 100", "WAIT", "100", "", 100, 0},
    {"WAIT 100 ", "WAIT", "100", "", 100, 0},
    {"TONE 440", "TONE", "440", "", 440, 0},
    {"TONE 440  ", "TONE", "440", "", 440, 0},
    {"TONE  440 50", "TONE", "", "440", 0, 440},
    {"TONEx440 50", "TONE", "440", "50", 440, 50},
    {"TONE\t440 50", "TONE", "440", "50", 440, 50},
    {"TONE1234 5", "TONE", "234", "5", 234, 5},
    {"TONE 440  50  ", "TONE", "440", "50", 440, 50},
    {"TONE 440 50 60", "TONE", "440", "50", 440, 50},
    {"TONE -5 $1F", "TONE", "-5", "$1F", -5, 31},
    {"TONE +440 $ff", "TONE", "+440", "$ff", 440, 255},
    {"TONE 440 5x", "TONE", "440", "5x", 440, 0},
    {"TONE 440 50x 60", "TONE", "440", "50x", 440, 0},
    {"TONE 440\t50", "TONE", "440\t50", "", 0, 0},
    {"TONE 2147483648 1", "TONE", "2147483648", "1", 0, 1},
    {"WAI 100", "WAI", "00", "", 0, 0},
    {" WAIT 100", "WAI", "", "100", 0, 100},
    {"WAIT 5", "WAIT", "5", "", 5, 0},
    {"WAIT ", "WAIT", "", "", 0, 0},
    {"WAIT", "WAIT", "", "", 0, 0},
    {"        ", " ", "", "", 0, 0},
    {"", "", "", "", 0, 0},
    // Lower case is kept as written: the command does not match.
    {"tone 440 50", "tone", "440", "50", 440, 50},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedExamples, CutLineFieldsTest,
                         testing::ValuesIn(CutCases));

TEST(CutLineFieldsTest, LongLineGivesAFullFirstFieldAndNoSecond) {
  // 255 characters: "TONE " and 250 digits with no space.
  std::string line = "TONE " + std::string(249, '0') + "7";
  // The first field finds no space and runs to the end of the line. The second would start at
  // column 6 + 1 + 250 = 257, past the last column, so it is empty. The zeros in front add nothing
  // to the magnitude, so 250 digits still convert.
  SetLine(line);
  CutLineFields();
  EXPECT_EQ(FirstNumberText.Length, 250);
  EXPECT_EQ(FirstNumber, 7);
  EXPECT_EQ(SecondNumberText.Length, 0);
}

// SetLine overwrites four bytes only, so " 440 50" still lies behind "WAIT" in the array. The
// empty fields show that nothing past the length is read.
TEST(CutLineFieldsTest, NothingOfTheLastLineReachesTheNext) {
  SetLine("TONE 440 50");
  CutLineFields();
  SetLine("WAIT");
  CutLineFields();
  EXPECT_EQ(Text(FirstNumberText), "");
  EXPECT_EQ(Text(SecondNumberText), "");
  EXPECT_EQ(FirstNumber, 0);
  EXPECT_EQ(SecondNumber, 0);
}

// Of three spaces the last one stays, because trimming stops when one character is left. Tabs are
// not spaces and stop the trimming on either side.
TEST(TrimSpacesTest, KeepsAtLeastOneCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {" ", " "},       {"   ", " "},   {" a ", "a"},
      {"\ta\t", "\ta\t"}, {"a  b", "a  b"}, {"  ab", "ab"},
  };
  for (const auto& [input, expected] : cases) {
    ShortString s;
    AssignText(&s, input.c_str());
    TrimSpaces(&s);
    EXPECT_EQ(Text(s), expected) << "'" << input << "'";
  }
}

// The cut at 255 happens during assignment, and appending to the full string then changes neither
// its length nor its last byte.
TEST(ShortStringTest, AssignmentKeepsAtMost255Bytes) {
  std::string long_text(300, 'x');
  ShortString s;
  AssignText(&s, long_text.c_str());
  EXPECT_EQ(s.Length, 255);
  AppendCharacter(&s, 'y');
  EXPECT_EQ(s.Length, 255);
  EXPECT_EQ(s.Text[254], 'x');
}

}  // namespace
