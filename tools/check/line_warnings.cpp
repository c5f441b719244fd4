// The warnings of a line: what the player does silently with it.
#include <fmt/format.h>

#include <string_view>

#include "line_analysis.h"
#include "platform/types.h"
#include "quoted_text.h"
#include "script/line_fields.h"
#include "short_text.h"
#include "sound/command_kind.h"
#include "sound/duration.h"
#include "sound/pitch.h"

namespace check {

namespace {

// The warning texts spell out 20000 and 255 themselves, so a change to this limit or the next must
// be made there too.
constexpr double HighestAudibleHz = 20000;
constexpr size_t ReadLineLength = ShortStringCapacity;
// Where the first number begins, counted from 0.
constexpr size_t FirstNumberIndex = FirstNumberColumn - 1;
constexpr uint32_t CommandStartColumn = 1;

using Findings = std::vector<Finding>;

// Whether the command step would act on `command` written in upper case.
bool IsKeyword(const std::string& command) {
  ShortString text = ToShortString(command);
  return CommandOf(&text) != NoCommand;
}

std::string UpperCase(const std::string& text) { return UpperCased(text); }

// The result is a view into `text`, which must outlive it; CheckUnusedText works out a column from
// where it points. Tabs are kept, since the player does not read them as spaces.
std::string_view TrimmedOfSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A command that begins after column 1 loses its first letters.
std::string_view ColumnHint(std::string_view text) {
  // The head is compared in upper case, so an indented command in lower case gets the hint too.
  std::string head(TrimmedOfSpaces(text).substr(0, CommandColumns));
  bool indented = !text.empty() && text[0] == ' ';
  return indented && IsKeyword(UpperCase(head))
             ? " (the command must begin in column 1)"
             : "";
}

// Gives at most one warning: a keyword in the wrong case or an unknown command. A line that is
// empty or all spaces does nothing either, but is no mistake and gets none.
void CheckCommand(const LineInput& in, Findings* out) {
  if (in.action != NoCommand) return;
  std::string upper = UpperCase(in.command);
  if (IsKeyword(upper)) {
    out->push_back({Warning::LowercaseKeyword,
                    fmt::format("{} is not {}: commands are upper case, so "
                                "the line does nothing",
                                Quoted(in.command), upper),
                    CommandStartColumn});
  } else if (!TrimmedOfSpaces(in.text).empty()) {
    out->push_back({Warning::UnknownCommand,
                    fmt::format("{} is neither TONE nor WAIT, so the line "
                                "does nothing{}",
                                Quoted(in.command), ColumnHint(in.text)),
                    CommandStartColumn});
  }
}

void CheckColumn6(const LineInput& in, Findings* out) {
  // An empty first number has two causes: the line stops before column 6, or column 6 holds a
  // space. Only the second is reported, which the next test tells apart.
  if (in.action == NoCommand || !in.firstText.empty()) return;
  if (in.text.size() <= FirstNumberIndex || in.text[FirstNumberIndex] != ' ')
    return;
  // In "TONE  440 50" the first number is empty and counts as 0, and 440 moves into the place of
  // the duration.
  std::string effect =
      in.action == WaitCommand
          ? std::string("the line waits 0 ms")
          : fmt::format("the frequency is 0 and {} is read as the duration",
                        Quoted(in.secondText));
  out->push_back(
      {Warning::SpaceInColumn6,
       "column 6 holds a space, so the first number is empty: " + effect,
       FirstNumberColumn});
}

std::string_view OutcomeReason(NumberOutcome outcome) {
  switch (outcome) {
    case NumberEmpty:
      return "has no digits";
    case NumberNotANumber:
      return "is not a number";
    case NumberOutOfRange:
      return "is out of range (-2147483648 to 2147483647)";
    case NumberTooManyHexDigits:
      return "has more hexadecimal digits than 32 bits hold";
    case NumberConverted:
      break;
  }
  return "";
}

void CheckNumber(std::string_view which, const std::string& text,
                 NumberOutcome outcome, uint32_t column, Findings* out) {
  // An empty field is left to CheckColumn6 and CheckToneWait, which say more about it. A converted
  // one never reaches OutcomeReason, whose empty answer is thus not printed.
  if (text.empty() || outcome == NumberConverted) return;
  out->push_back({Warning::NumberNotConverted,
                  fmt::format("the {} number {} {} and counts as 0", which,
                              Quoted(text), OutcomeReason(outcome)),
                  column});
}

// The index just after the first number, where the second one's search
// begins.
size_t AfterFirstNumber(const LineInput& in) {
  ShortString firstText = ToShortString(in.firstText);
  // The column counts from 1, the index from 0. Nothing here keeps the index inside the line, so a
  // caller must check it before substr, which throws beyond the end; a find from there just gives
  // npos.
  return SecondFieldColumn(&firstText) - 1;
}

// Where the second number begins, from 1: the first non-space after the
// first number.
uint32_t SecondNumberColumn(const LineInput& in) {
  size_t after = AfterFirstNumber(in);
  size_t second = in.text.find_first_not_of(' ', after);
  // Without a second number this is the column where the search for it began, so that a warning
  // about a missing wait still has a place to point to.
  return static_cast<uint32_t>(second == std::string::npos ? after + 1
                                                           : second + 1);
}

void CheckNumbers(const LineInput& in, Findings* out) {
  if (in.action == NoCommand) return;
  CheckNumber("first", in.firstText, in.firstOutcome, FirstNumberColumn, out);
  // A WAIT does not use its second field, so a bad number there is reported as ignored text
  // instead.
  if (in.action == ToneCommand) {
    CheckNumber("second", in.secondText, in.secondOutcome,
                SecondNumberColumn(in), out);
  }
}

void CheckWait(const LineInput& in, const LineReport& report, Findings* out) {
  // Only a TONE or a WAIT has a wait, so past this point the action is one of the two.
  if (!report.waitMs) return;
  int32_t count = in.action == WaitCommand ? in.first : in.second;
  // The product is taken in 64 bits, as ten times a 32-bit count can overflow 32. WAIT 7000 asks
  // for 70000 ms, more than the 16 bits of waitMs hold; the low 16 bits of 70000 are 4464.
  int64_t product = int64_t{count} * 10;
  if (product >= 0 && product <= LongestWaitMilliseconds) return;
  out->push_back({Warning::WaitWrapped,
                  fmt::format("{} x 10 = {} ms does not fit 0 to {} ms: "
                              "the line waits {} ms",
                              count, product, int{LongestWaitMilliseconds},
                              *report.waitMs),
                  in.action == WaitCommand ? uint32_t{FirstNumberColumn}
                                           : SecondNumberColumn(in)});
}

void CheckTone(const LineInput& in, const LineReport& report, Findings* out) {
  if (in.action != ToneCommand) return;
  // The checks here are independent, so one line can get two warnings: TONE 65540 keeps only 65540
  // - 65536 = 4 Hz, which is both wrapped and too low to change the pitch.
  if (in.first < 0 || in.first > UINT16_MAX) {
    out->push_back({Warning::FrequencyWrapped,
                    fmt::format("{} does not fit 0 to {}: its low 16 bits "
                                "give {} Hz",
                                in.first, UINT16_MAX, *report.frequency),
                    FirstNumberColumn});
  }
  // The pitch of the divisor counts, not the number written: TONE 20000 gets the divisor 59, which
  // sounds at about 20223 Hz, and so is reported.
  if (report.pitchHz && *report.pitchHz > HighestAudibleHz) {
    out->push_back({Warning::Inaudible,
                    fmt::format("the pitch heard is {:.2f} Hz, above 20000 Hz",
                                *report.pitchHz),
                    FirstNumberColumn});
  }
  if (!report.divisor) {
    out->push_back(
        {Warning::IgnoredTone,
         fmt::format("{} Hz is below {} Hz, so the pitch does not "
                     "change",
                     *report.frequency, int{HighestIgnoredFrequency} + 1),
         FirstNumberColumn});
  }
}

// A TONE whose wait is not written waits 0 ms: its pitch sounds only as
// long as the lines after it wait, which is easily not what was meant.  A
// wait written as 0 says that it was; a TONE that changes nothing has its
// own warning.
void CheckToneWait(const LineInput& in, const LineReport& report,
                   Findings* out) {
  if (in.action != ToneCommand || !report.divisor) return;
  // The text is tested and not the number: a wait that is written but does not convert also counts
  // as 0, and CheckNumbers reports that.
  if (!in.secondText.empty()) return;
  out->push_back(
      {Warning::ToneWithoutWait,
       fmt::format("the TONE has no wait: it waits 0 ms, the next line "
                   "follows at once, and {0} Hz sounds only while the lines "
                   "after it wait; write its wait in units of 10 ms (TONE {0} "
                   "50 holds it 500 ms), or 0 when those lines are to hold it",
                   *report.frequency),
       SecondNumberColumn(in)});
}

// The text a TONE or WAIT never reads: what follows its second number, or
// for a WAIT its first.  The first number runs from column 6 to the next
// space; the second is the first run of non-spaces after that space.
std::string_view UnusedText(const LineInput& in) {
  size_t afterFirst = AfterFirstNumber(in);
  // Needed before substr, which throws when the start lies beyond the end of the text.
  if (afterFirst > in.text.size()) return {};
  std::string_view rest = std::string_view(in.text).substr(afterFirst);
  if (in.action == ToneCommand) {
    size_t second = rest.find_first_not_of(' ');
    if (second == std::string_view::npos) return {};
    // Steps over the second number. In "TONE  440 50" that is 440, and the " 50" left over is
    // trimmed to "50".
    rest = rest.substr(second + in.secondText.size());
  }
  return TrimmedOfSpaces(rest);
}

void CheckUnusedText(const LineInput& in, Findings* out) {
  if (in.action == NoCommand) return;
  std::string_view unused = UnusedText(in);
  // Must come before the column is worked out: an empty view may point nowhere, and then the
  // subtraction below has no meaning.
  if (unused.empty()) return;
  std::string_view where = in.action == ToneCommand
                               ? "after the second number"
                               : "after the first number of a WAIT";
  // Holds only because UnusedText returns a view into in.text and not a copy. The "50" of "TONE
  // 440 50" starts at index 10, so its column is 11.
  auto column = static_cast<uint32_t>(unused.data() - in.text.data() + 1);
  out->push_back({Warning::IgnoredText,
                  fmt::format("{} {} is never read", Quoted(unused), where),
                  column});
}

void CheckLineBytes(const LineInput& in, Findings* out) {
  // Only the first tab is reported, however many the line holds.
  size_t tab = in.text.find('\t');
  if (tab != std::string::npos) {
    out->push_back({Warning::TabInLine,
                    fmt::format("column {} holds a tab, which the player "
                                "reads as an ordinary character, not a space",
                                tab + 1),
                    static_cast<uint32_t>(tab + 1)});
  }
  // The length comes from the file, because in.text has already lost the dropped part. A line of
  // 300 characters loses 45, and the warning points to column 256, the first one dropped.
  if (in.fileLength > ReadLineLength) {
    out->push_back({Warning::LineCutAt255,
                    fmt::format("the line has {} characters: the player reads "
                                "the first 255 and drops the other {}",
                                in.fileLength, in.fileLength - ReadLineLength),
                    static_cast<uint32_t>(ReadLineLength + 1)});
  }
}

// First of a line's warnings: Unix line ends explain every other warning of
// the line, which is really many lines run together.
void CheckLineFeed(const LineInput& in, Findings* out) {
  if (!in.hasLineFeed) return;
  // An LF in the dropped part sets hasLineFeed but is not in the text; the warning is then given
  // without a column.
  size_t lineFeed = in.text.find('\n');
  std::optional<uint32_t> column;
  if (lineFeed != std::string::npos) {
    column = static_cast<uint32_t>(lineFeed + 1);
  }
  out->push_back({Warning::LfWithoutCr,
                  "an LF without a CR does not end a line: the player reads "
                  "what follows it as part of this line; the file needs CR LF "
                  "line ends, which tonescript-check --fix-line-ends SCRIPT "
                  "gives it",
                  column});
}

void CheckScriptEnd(const LineInput& in, Findings* out) {
  if (!in.isLast) return;
  // A Ctrl-Z that is the last byte of the file hides nothing and gets no warning. The offset given
  // counts from the start of the file, so it is not passed as a column.
  if (in.scriptEnd == ScriptEnd::CtrlZ && in.textAfterCtrlZ) {
    out->push_back({Warning::TextAfterCtrlZ,
                    fmt::format("the Ctrl-Z at byte {} ends the script: the "
                                "bytes after it are never read",
                                in.endOffset)});
  }
}

void CheckLastLineEnd(const LineInput& in, Findings* out) {
  // A script ended by Ctrl-Z or by the byte limit did not run to the end of the file, so a missing
  // line end says nothing there.
  if (!in.isLast || in.scriptEnd != ScriptEnd::EndOfFile) return;
  // An empty last line has no text that would need a line end.
  if (in.lineEnd != LineEnd::None || in.fileLength == 0) return;
  out->push_back({Warning::NoLineEndAtEnd,
                  "the last line has no CR LF; the player reads it all the "
                  "same"});
}

}  // namespace

// The order of the calls is the order of the warnings in the report, and the JSON test compares
// it: column 6, ignored tone, then ignored text for "TONE  440 50". A new check placed between
// them changes what readers see first.
std::vector<Finding> FindWarnings(const LineInput& input,
                                  const LineReport& report) {
  Findings found;
  CheckLineFeed(input, &found);
  CheckCommand(input, &found);
  CheckColumn6(input, &found);
  CheckNumbers(input, &found);
  CheckWait(input, report, &found);
  CheckTone(input, report, &found);
  CheckToneWait(input, report, &found);
  CheckLineBytes(input, &found);
  CheckScriptEnd(input, &found);
  CheckUnusedText(input, &found);
  CheckLastLineEnd(input, &found);
  return found;
}

}  // namespace check
