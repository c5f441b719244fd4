/*
 * Runs the checker over small scripts written to a scratch directory and compares the line reports
 * and the summary it gives. One-line scripts go through a table of expected fields, numbers,
 * actions and warnings; the tests after it cover wrapped values, message details, line ends,
 * offsets, timing and file names. Several scripts close with a WAIT 1 line, because a pass without
 * any wait would add a warning of its own.
 */
#include "script_check.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_directory.h"
#include "test_names.h"
#include "warnings.h"

namespace check {

// Names read better than numbers in a failure message.
void PrintTo(Warning kind, std::ostream* os) { *os << WarningName(kind); }

namespace {

using Kinds = std::vector<Warning>;
using W = Warning;

// Keeps order and duplicates, so a comparison with a list checks the sequence of the warnings as
// well as their kinds.
Kinds KindsOf(const LineReport& line) {
  Kinds kinds;
  for (const Finding& finding : line.warnings) kinds.push_back(finding.kind);
  return kinds;
}

class CheckTest : public testing::Test {
 protected:
  CheckedScript Check(const std::string& content) {
    return CheckScriptToList(files_.Write(content));
  }

  // gtest builds a new fixture object for each test, so no test sees the files of another.
  testing_support::ScratchDirectory files_;
};

// A script of one line: the fields, numbers, action and warnings expected.
struct LineCase {
  const char* name;
  // A table entry made from a literal would stop at a NUL byte, so the script with one has a test
  // of its own below.
  std::string script;
  // The fields are cut by column, not by word: in "WAI 100" the "1" stands in column 5, which is
  // skipped, so the first text starts in column 6 and is "00".
  std::string command, first, second;
  // A text that does not convert is expected to give 0, as "5x" does.
  int32_t firstNumber, secondNumber;
  CommandKind action;
  Kinds warnings;
};

// Some rows come in pairs around a limit. WAIT 6553 gives 65530 ms, which fits 16 bits, and WAIT
// 6554 gives 65540, which does not. For tones, 1193181 / 18 is 66287, more than 16 bits hold,
// while 1193181 / 19 is 62799.
class OneLineTest : public CheckTest,
                    public testing::WithParamInterface<LineCase> {};

TEST_P(OneLineTest, ReportsTheLineAsThePlayerReadsIt) {
  const LineCase& c = GetParam();
  CheckedScript checked = Check(c.script);
  ASSERT_EQ(checked.result.error, 0);
  // Even the empty file gives one report, since the checker reads a line before it tests for the
  // end of the script. The assertion also guards the access to the first element.
  ASSERT_EQ(checked.lines.size(), 1u);
  const LineReport& line = checked.lines[0];
  EXPECT_EQ(line.command, c.command);
  EXPECT_EQ(line.firstText, c.first);
  EXPECT_EQ(line.secondText, c.second);
  EXPECT_EQ(line.first, c.firstNumber);
  EXPECT_EQ(line.second, c.secondNumber);
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(KindsOf(line), c.warnings);
}

const CommandKind Tone = ToneCommand;
const CommandKind Wait = WaitCommand;
const CommandKind Nothing = NoCommand;

// One row per case: name, script, command, first and second text, the two
// numbers, the action, and the warnings.  A one-line script that does not
// wait is a pass that takes no time, which its last line tells.
// clang-format off
const LineCase LineCases[] = {
    {"PlainTone", "TONE 440 50\r\n", "TONE", "440", "50", 440, 50, Tone, {}},
    {"SpaceInColumn6", "TONE  440 50\r\n", "TONE", "", "440", 0, 440, Tone, {W::SpaceInColumn6, W::IgnoredTone, W::IgnoredText}},
    {"WaitWithASpaceInColumn6", "WAIT  100\r\n", "WAIT", "", "100", 0, 100, Wait, {W::SpaceInColumn6, W::IgnoredText, W::PassTakesNoTime}},
    {"DurationNotANumber", "TONE 440 5x\r\n", "TONE", "440", "5x", 440, 0, Tone, {W::NumberNotConverted, W::PassTakesNoTime}},
    {"ThreeLetterCommand", "WAI 100\r\n", "WAI", "00", "", 0, 0, Nothing, {W::UnknownCommand, W::PassTakesNoTime}},
    {"IndentedCommand", " WAIT 100\r\n", "WAI", "", "100", 0, 100, Nothing, {W::UnknownCommand, W::PassTakesNoTime}},
    {"FrequencyOutOfRange", "TONE 2147483648 1\r\n", "TONE", "2147483648", "1", 0, 1, Tone, {W::NumberNotConverted, W::IgnoredTone}},
    {"TooManyHexDigits", "TONE $123456789 5\r\n", "TONE", "$123456789", "5", 0, 5, Tone, {W::NumberNotConverted, W::IgnoredTone}},
    {"DollarAlone", "WAIT $\r\n", "WAIT", "$", "", 0, 0, Wait, {W::NumberNotConverted, W::PassTakesNoTime}},
    {"LowerCase", "tone 440 50\r\n", "tone", "440", "50", 440, 50, Nothing, {W::LowercaseKeyword, W::PassTakesNoTime}},
    {"MixedCase", "Wait 5\r\n", "Wait", "5", "", 5, 0, Nothing, {W::LowercaseKeyword, W::PassTakesNoTime}},
    {"Comment", "; a comment\r\n", "; a", "omment", "", 0, 0, Nothing, {W::UnknownCommand, W::PassTakesNoTime}},
    {"NegativeFrequency", "TONE -1 5\r\n", "TONE", "-1", "5", -1, 5, Tone, {W::FrequencyWrapped, W::Inaudible}},
    {"FrequencyOf65536", "TONE 65536 5\r\n", "TONE", "65536", "5", 65536, 5, Tone, {W::FrequencyWrapped, W::IgnoredTone}},
    {"LongestWait", "WAIT 6553\r\n", "WAIT", "6553", "", 6553, 0, Wait, {}},
    {"WaitThatWraps", "WAIT 6554\r\n", "WAIT", "6554", "", 6554, 0, Wait, {W::WaitWrapped}},
    {"NegativeDuration", "TONE 440 -5\r\n", "TONE", "440", "-5", 440, -5, Tone, {W::WaitWrapped}},
    {"HighestIgnoredTone", "TONE 18 5\r\n", "TONE", "18", "5", 18, 5, Tone, {W::IgnoredTone}},
    {"LowestTone", "TONE 19 5\r\n", "TONE", "19", "5", 19, 5, Tone, {}},
    {"Inaudible", "TONE 25000 5\r\n", "TONE", "25000", "5", 25000, 5, Tone, {W::Inaudible}},
    {"TabBetweenTheNumbers", "TONE 440\t50\r\n", "TONE", "440\t50", "", 0, 0, Tone, {W::NumberNotConverted, W::IgnoredTone, W::TabInLine, W::PassTakesNoTime}},
    {"ThirdNumber", "TONE 440 50 60\r\n", "TONE", "440", "50", 440, 50, Tone, {W::IgnoredText}},
    {"SecondNumberOfAWait", "WAIT 100 7\r\n", "WAIT", "100", "7", 100, 7, Wait, {W::IgnoredText}},
    {"ToneWithoutWait", "TONE 880\r\n", "TONE", "880", "", 880, 0, Tone, {W::ToneWithoutWait, W::PassTakesNoTime}},
    {"ToneWithAWaitOf0", "TONE 880 0\r\n", "TONE", "880", "0", 880, 0, Tone, {W::PassTakesNoTime}},
    {"IgnoredToneWithoutWait", "TONE 0\r\n", "TONE", "0", "", 0, 0, Tone, {W::IgnoredTone, W::PassTakesNoTime}},
    {"TrailingSpaces", "TONE 440 50   \r\n", "TONE", "440", "50", 440, 50, Tone, {}},
    {"Column5IsNeverLookedAt", "TONEx440 50\r\n", "TONE", "440", "50", 440, 50, Tone, {}},
    {"MissingFinalLineEnd", "TONE 440 50", "TONE", "440", "50", 440, 50, Tone, {W::NoLineEndAtEnd}},
    {"CrAlone", "TONE 440 50\r", "TONE", "440", "50", 440, 50, Tone, {}},
    {"EmptyLine", "\r\n", "", "", "", 0, 0, Nothing, {W::PassTakesNoTime}},
    {"SpacesOnly", "      \r\n", " ", "", "", 0, 0, Nothing, {W::PassTakesNoTime}},
    {"EmptyFile", "", "", "", "", 0, 0, Nothing, {W::PassTakesNoTime}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedExamples, OneLineTest,
                         testing::ValuesIn(LineCases), testing_support::Named);

// The divisor is 1193181 / 440 = 2711.8 with the fraction dropped, so the pitch heard is about
// 440.13 Hz rather than 440. The duration counts in units of 10 ms, which makes 50 a wait of 500
// ms.
TEST_F(CheckTest, ToneGivesTheDivisorAndThePitchHeard) {
  const LineReport line = Check("TONE 440 50\r\n").lines.at(0);
  EXPECT_EQ(line.frequency, 440);
  EXPECT_EQ(line.divisor, 2711);
  // An assertion, because the next check dereferences the optional.
  ASSERT_TRUE(line.pitchHz);
  EXPECT_DOUBLE_EQ(*line.pitchHz, 1193181.0 / 2711);
  EXPECT_EQ(line.waitMs, 500);
}

// The low 16 bits of 65536 are 0. That frequency is reported as 0, not as absent, while divisor
// and pitch stay empty and the 5 units still count as 50 ms.
TEST_F(CheckTest, IgnoredToneHasNoDivisorButStillWaits) {
  const LineReport line = Check("TONE 65536 5\r\n").lines.at(0);
  EXPECT_EQ(line.frequency, 0);
  EXPECT_FALSE(line.divisor);
  EXPECT_FALSE(line.pitchHz);
  EXPECT_EQ(line.waitMs, 50);
}

// Each value keeps its low 16 bits: 65976 - 65536 = 440 Hz, -1 unit is -10 ms and becomes 65536 -
// 10 = 65526, and 65540 ms becomes 4.
TEST_F(CheckTest, WrappedValuesAreThoseThePlayerUses) {
  CheckedScript checked = Check("TONE 65976 -1\r\nWAIT 6554\r\n");
  EXPECT_EQ(checked.lines.at(0).frequency, 440);
  EXPECT_EQ(checked.lines.at(0).waitMs, 65526);
  EXPECT_EQ(checked.lines.at(1).waitMs, 4);
}

// A lower-case keyword is no command, so both values must be absent, which differs from a
// frequency or a wait of 0.
TEST_F(CheckTest, NothingHasNeitherPitchNorWait) {
  const LineReport line = Check("tone 440 50\r\n").lines.at(0);
  EXPECT_FALSE(line.frequency);
  EXPECT_FALSE(line.waitMs);
}

TEST_F(CheckTest, DetailGivesTheReasonANumberDidNotConvert) {
  // 2147483648 is one more than a signed 32-bit number holds, and $123456789 has nine hexadecimal
  // digits where eight fill 32 bits.
  const std::pair<std::string, std::string> cases[] = {
      {"WAIT 5x", "is not a number"},
      {"WAIT 2147483648", "is out of range"},
      {"WAIT $123456789", "more hexadecimal digits than 32 bits hold"},
      {"WAIT -", "has no digits"},
  };
  for (const auto& [script, reason] : cases) {
    // The second line makes the pass take time.
    const LineReport line = Check(script + "\r\nWAIT 1\r\n").lines.at(0);
    ASSERT_EQ(KindsOf(line), Kinds{W::NumberNotConverted}) << script;
    // Only a part of the message is matched, so the words around the reason may change without
    // breaking the test.
    EXPECT_NE(line.warnings[0].detail.find(reason), std::string::npos)
        << line.warnings[0].detail;
  }
}

// Only the first warning is examined. Some of these one-line scripts also make a pass without a
// wait, but that warning is appended after those of the line itself.
TEST_F(CheckTest, DetailSaysWhatThePlayerDoesInstead) {
  const std::pair<std::string, std::string> cases[] = {
      {" WAIT 100", "the command must begin in column 1"},
      {"WAIT 6554", "the line waits 4 ms"},
      {"TONE 65976 1", "its low 16 bits give 440 Hz"},
      {"TONE  440 50", "\"440\" is read as the duration"},
      {"TONE 880", "880 Hz sounds only while the lines after it wait"},
  };
  for (const auto& [script, detail] : cases) {
    const LineReport line = Check(script + "\r\n").lines.at(0);
    ASSERT_FALSE(line.warnings.empty()) << script;
    EXPECT_NE(line.warnings[0].detail.find(detail), std::string::npos)
        << line.warnings[0].detail;
  }
}

// In "TONE 880" the number fills columns 6 to 8 and the space goes in 9, so the wait belongs in
// 10. Spaces already at the end do not move it, and the longer $370, which is also 880, moves it
// to 11.
TEST_F(CheckTest, ToneWithoutWaitPointsWhereTheWaitGoes) {
  // The column after the space that follows the first number.
  const std::pair<std::string, uint32_t> cases[] = {
      {"TONE 880", 10},
      {"TONE 880   ", 10},
      {"TONE $370", 11},
  };
  for (const auto& [script, column] : cases) {
    const LineReport line = Check(script + "\r\nWAIT 1\r\n").lines.at(0);
    ASSERT_EQ(KindsOf(line), Kinds{W::ToneWithoutWait}) << script;
    EXPECT_EQ(line.warnings[0].column, column) << script;
  }
}

// Only a CR ends a line, so both LFs stay in the text as ordinary characters. The second text runs
// on to the next space and becomes "50\nTONE", which does not convert; the wait is therefore 0 and
// the rest of the text is ignored.
TEST_F(CheckTest, UnixLineEndsMakeOneLine) {
  CheckedScript checked = Check("TONE 440 50\nTONE 880 50\n");
  ASSERT_EQ(checked.lines.size(), 1u);
  const LineReport& line = checked.lines[0];
  EXPECT_EQ(line.text, "TONE 440 50\nTONE 880 50\n");
  EXPECT_EQ(line.secondText, "50\nTONE");
  // The LF comes first: it explains the others.
  EXPECT_EQ(KindsOf(line),
            (Kinds{W::LfWithoutCr, W::NumberNotConverted, W::IgnoredText,
                   W::NoLineEndAtEnd, W::PassTakesNoTime}));
}

// The LF is at offset 260, past the 255 characters kept, so it can only be found from the record
// of bytes read, not from the line's text.
TEST_F(CheckTest, LfInTheDroppedPartOfALongLineIsFound) {
  CheckedScript checked = Check(std::string(260, 'A') + "\nB\r\nWAIT 1\r\n");
  ASSERT_EQ(checked.lines.size(), 2u);
  EXPECT_EQ(KindsOf(checked.lines[0]),
            (Kinds{W::LfWithoutCr, W::UnknownCommand, W::LineCutAt255}));
  // 260 letters, the LF, the B and the two-byte line end make 264.
  EXPECT_EQ(checked.lines[1].offset, 264u);
  EXPECT_EQ(KindsOf(checked.lines[1]), Kinds{});
}

// The characters past 255 are dropped but still counted: the message must give the full 300, and
// the next line starts at 300 + 2 = 302.
TEST_F(CheckTest, LongLineIsCutAt255AndTheNextLineReadWhole) {
  std::string first = "WAIT 1" + std::string(294, ' ');  // 300 characters
  CheckedScript checked = Check(first + "\r\nWAIT 2\r\n");
  ASSERT_EQ(checked.lines.size(), 2u);
  EXPECT_EQ(checked.lines[0].text.size(), 255u);
  EXPECT_EQ(KindsOf(checked.lines[0]), Kinds{W::LineCutAt255});
  EXPECT_NE(checked.lines[0].warnings[0].detail.find("300"), std::string::npos);
  EXPECT_EQ(checked.lines[1].offset, 302u);
  EXPECT_EQ(checked.lines[1].first, 2);
}

// The 6 characters of the command and 249 spaces make exactly 255, the longest line kept whole.
TEST_F(CheckTest, LineOf255CharactersIsNotCut) {
  CheckedScript checked = Check("WAIT 1" + std::string(249, ' ') + "\r\n");
  EXPECT_EQ(KindsOf(checked.lines.at(0)), Kinds{});
}

TEST_F(CheckTest, LineEndAcrossTwoReadsIsOneLineEnd) {
  // The CR is the last byte of the first read, the LF the first of the next.
  std::string first = "WAIT 1" + std::string(121, ' ');
  CheckedScript checked = Check(first + "\r\nWAIT 2\r\n");
  ASSERT_EQ(checked.lines.size(), 2u);
  EXPECT_EQ(KindsOf(checked.lines[0]), Kinds{});
  // The text takes 6 + 121 = 127 bytes, which puts the CR at offset 127, the LF at 128 and the
  // next line at 129.
  EXPECT_EQ(checked.lines[1].offset, 129u);
}

// The hexadecimal escape in the literal ends before the I, which is no hexadecimal digit. The
// first line takes offsets 0 to 7 and "WA" 8 and 9, so the Ctrl-Z is at 10, counted from 0.
TEST_F(CheckTest, CtrlZMidFileEndsTheScript) {
  CheckedScript checked = Check("WAIT 1\r\nWA\x1aIT 2\r\n");
  ASSERT_EQ(checked.lines.size(), 2u);
  EXPECT_EQ(checked.lines[1].text, "WA");
  EXPECT_EQ(KindsOf(checked.lines[1]),
            (Kinds{W::UnknownCommand, W::TextAfterCtrlZ}));
  EXPECT_NE(checked.lines[1].warnings[1].detail.find("byte 10"),
            std::string::npos);
}

// After a line end, Ctrl-Z must not produce an extra empty line; directly after the text, it must
// not count as a missing line end.
TEST_F(CheckTest, CtrlZAtTheEndIsAProperEnd) {
  const std::string scripts[] = {"WAIT 1\r\n\x1a", "WAIT 1\x1a"};
  for (const std::string& script : scripts) {
    CheckedScript checked = Check(script);
    ASSERT_EQ(checked.lines.size(), 1u);
    EXPECT_EQ(KindsOf(checked.lines[0]), Kinds{});
  }
}

// A CR alone counts one byte and a CR with LF two: 6 + 1 = 7, then 7 + 8 = 15, and the empty
// line's own two bytes give 17.
TEST_F(CheckTest, OffsetsCountEveryLineEnd) {
  CheckedScript checked = Check("WAIT 1\rWAIT 2\r\n\r\nWAIT 3\r\n");
  std::vector<uint32_t> offsets;
  for (const LineReport& line : checked.lines) offsets.push_back(line.offset);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 7, 15, 17}));
}

TEST_F(CheckTest, BinaryBytesAreOrdinaryCharacters) {
  // The length is given because the literal contains a NUL, at which the string would otherwise
  // end: 12 bytes and a line end, then 6 and a line end, make 22.
  std::string script("TONE 440 5\0\xff\r\nWAIT 1\r\n", 22);
  CheckedScript checked = Check(script);
  ASSERT_EQ(checked.lines.size(), 2u);
  EXPECT_EQ(checked.lines[0].secondText, std::string("5\0\xff", 3));
  EXPECT_EQ(KindsOf(checked.lines[0]), Kinds{W::NumberNotConverted});
}

// The waits add up to 1000 + 500 + 100 + 0 + 200 = 1800 ms. The 5 Hz tone is ignored but its line
// still waits; the lower-case line does nothing, which leaves 4 acting lines. The 440 Hz tone
// starts after the first 1000 ms and is still the one sounding at the rewind.
TEST_F(CheckTest, SummaryTimesOnePass) {
  CheckedScript checked =
      Check("WAIT 100\r\nTONE 440 50\r\nTONE 5 10\r\nwait 3\r\nWAIT 20\r\n");
  const ScriptSummary& summary = checked.result.summary;
  EXPECT_EQ(summary.lines, 5u);
  EXPECT_EQ(summary.actingLines, 4u);
  EXPECT_EQ(summary.passMs, 1800u);
  EXPECT_EQ(summary.firstSoundMs, 1000u);
  ASSERT_TRUE(summary.ContinuousAcrossRewind());
  EXPECT_DOUBLE_EQ(*summary.rewindPitchHz, 1193181.0 / 2711);
  EXPECT_EQ(summary.warningCounts[static_cast<size_t>(W::IgnoredTone)], 1u);
  EXPECT_EQ(summary.warningCounts[static_cast<size_t>(W::LowercaseKeyword)],
            1u);
  EXPECT_EQ(CountedWarnings(summary), 2u);
}

TEST_F(CheckTest, ScriptWithoutASoundingToneIsSilent) {
  const ScriptSummary summary = Check("WAIT 1\r\nTONE 0 1\r\n").result.summary;
  // The time must be absent, since 0 would mean a sound from the very start.
  EXPECT_FALSE(summary.firstSoundMs);
  EXPECT_FALSE(summary.ContinuousAcrossRewind());
}

// The finding is recorded under its kind but left out of the total of counted warnings.
TEST_F(CheckTest, MissingFinalLineEndIsOnlyInformational) {
  const ScriptSummary summary = Check("WAIT 1").result.summary;
  EXPECT_EQ(summary.warningCounts[static_cast<size_t>(W::NoLineEndAtEnd)], 1u);
  EXPECT_EQ(CountedWarnings(summary), 0u);
}

TEST_F(CheckTest, UnreadableScriptsGiveTheReason) {
  EXPECT_EQ(CheckScriptToList(files_.Directory() / "missing.ra").result.error,
            ENOENT);
  EXPECT_EQ(CheckScriptToList(files_.Directory().string()).result.error,
            EISDIR);
}

// The player opens the first 79 characters of its argument; the checker
// reads that same file.
TEST_F(CheckTest, PathLongerThanThePlayersNameIsCutAsThePlayerCutsIt) {
  std::string name = std::string(90, 'n') + ".ra";
  std::string path = files_.Write("WAIT 1\r\n", name);
  ASSERT_GT(path.size(), 79u);
  // The name is shortened so that directory and name together have exactly 79 characters: with 30
  // characters before the name, 49 of it remain. The two files differ in their number of lines,
  // which shows which one was read.
  files_.Write("WAIT 1\r\nWAIT 2\r\n",
               name.substr(0, 79 - (path.size() - name.size())));
  CheckedScript checked = CheckScriptToList(path);
  EXPECT_EQ(checked.result.error, 0);
  EXPECT_EQ(checked.lines.size(), 2u);
}

TEST_F(CheckTest, PathWhoseFirst79CharactersAreADirectoryIsNotReadable) {
  // With the directory in front, 79 letters are enough for the path to reach the cut wherever the
  // scratch directory is.
  std::filesystem::path folder = files_.Directory() / std::string(79, 'd');
  std::string path = folder.string();
  path.resize(79);
  std::filesystem::create_directories(path);
  std::string whole = path + "/page.ra";
  // The file at the whole path exists, so the expected error can only come from opening the
  // shortened path, which is the folder.
  std::ofstream(whole, std::ios::binary) << "TONE 440 1\r\n";
  CheckedScript checked = CheckScriptToList(whole);
  EXPECT_EQ(checked.result.error, EISDIR);
  EXPECT_TRUE(checked.lines.empty());
}

// The name ends at its first space. Both files exist, and one line instead of two shows that
// "first" was read.
TEST_F(CheckTest, OnlyTheFirstWordOfTheNameIsRead) {
  std::string first = files_.Write("WAIT 1\r\n", "first");
  files_.Write("WAIT 1\r\nWAIT 2\r\n", "first second.ra");
  CheckedScript checked = CheckScriptToList(first + " second.ra");
  EXPECT_EQ(checked.result.error, 0);
  EXPECT_EQ(checked.lines.size(), 1u);
}

}  // namespace
}  // namespace check
