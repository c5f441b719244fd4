/*
 * Puts a script into the fake platform's file, reads it with ReadScriptLine and EndOfScript in
 * turn, and compares the lines. The table covers line ends, Ctrl-Z, overlong lines and unusual
 * bytes; two more tests look at how the reads of the file are split and sized.
 */
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "script/short_string.h"
#include "test_names.h"

namespace {

// Reads the script once through, as the run cycle does: a line, then the
// end-of-script test, until it is true.
std::vector<std::string> ReadOnceThrough(const std::string& content,
                                         uint16_t readLimit = 0) {
  fake::Reset();
  fake::SetFile("s.ra", content);
  fake::LimitReads(readLimit);
  ShortString name;
  AssignText(&name, "s.ra");
  TextFile file;
  BindTextFile(&file, &name);
  EXPECT_EQ(OpenTextFile(&file), 0);
  std::vector<std::string> lines;
  // The end is tested only after a line has been read, so an empty script still gives one empty
  // line. The bound of 100 stops the loop if the end is never reported.
  for (bool atEnd = false; !atEnd && lines.size() < 100;) {
    ShortString line;
    EXPECT_EQ(ReadScriptLine(&file, &line), 0);
    // Taking the length from the string keeps NUL bytes, which would otherwise end the text early.
    lines.emplace_back(reinterpret_cast<const char*>(line.Text), line.Length);
    EXPECT_EQ(EndOfScript(&file, &atEnd), 0);
  }
  return lines;
}

using Lines = std::vector<std::string>;

struct ReadCase {
  const char* name;
  std::string content;
  Lines lines;
};

class ReadScriptLineTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadScriptLineTest, ReadsLinesAsThePlayerSeesThem) {
  EXPECT_EQ(ReadOnceThrough(GetParam().content), GetParam().lines);
}

const std::string L255(255, 'a');

// In "WA\x1aIT 2" the line stops before the Ctrl-Z and skipping the line end leaves it in place,
// so EndOfScript finds it and "IT 2" is never read. The NUL case gives its sizes because a literal
// would end at the NUL; its 6 bytes stop after the CR.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReadScriptLineTest,
    testing::Values(
        ReadCase{"cr lf", "WAIT 1\r\nWAIT 2\r\n", Lines{"WAIT 1", "WAIT 2"}},
        ReadCase{"cr alone", "WAIT 1\rWAIT 2\r", Lines{"WAIT 1", "WAIT 2"}},
        ReadCase{"lf alone is an ordinary character", "WAIT 1\nWAIT 2\n",
                 Lines{"WAIT 1\nWAIT 2\n"}},
        ReadCase{"cr lf lf: the second lf begins the next line",
                 "WAIT 1\r\n\nWAIT 2\r\n", Lines{"WAIT 1", "\nWAIT 2"}},
        ReadCase{"last line without a line end", "WAIT 1\r\nWAIT 2",
                 Lines{"WAIT 1", "WAIT 2"}},
        ReadCase{"one more cr lf gives an empty line", "WAIT 1\r\n\r\n",
                 Lines{"WAIT 1", ""}},
        ReadCase{"empty script", "", Lines{""}},
        ReadCase{"ctrl-z first", "\x1aWAIT 1\r\n", Lines{""}},
        ReadCase{"ctrl-z mid-line ends the script", "WAIT 1\r\nWA\x1aIT 2\r\n",
                 Lines{"WAIT 1", "WA"}},
        ReadCase{"ctrl-z after the end changes nothing", "WAIT 1\r\n\x1a",
                 Lines{"WAIT 1"}},
        ReadCase{"255 characters are read whole", L255 + "\r\nWAIT 1\r\n",
                 Lines{L255, "WAIT 1"}},
        ReadCase{"256 characters: the rest is skipped",
                 L255 + "bcd\r\nWAIT 1\r\n", Lines{L255, "WAIT 1"}},
        ReadCase{"ctrl-z among skipped characters ends the script",
                 L255 + "b\x1a"
                        "c\r\nWAIT 1\r\n",
                 Lines{L255}},
        ReadCase{"nul and high bytes are ordinary",
                 std::string("A\0\xff\tB\r\n", 6),
                 Lines{std::string("A\0\xff\tB", 5)}}),
    testing_support::Named);

// The CR is the last byte of the first read, so looking for its LF needs another read. If the LF
// were missed there, the second line would begin with it.
TEST(ReadScriptLineTest, LineEndSplitAcrossTwoReadsIsOneLineEnd) {
  // Reads of 7 bytes: "WAIT 1\r" and then "\nWAIT 2".
  EXPECT_EQ(ReadOnceThrough("WAIT 1\r\nWAIT 2\r\n", 7),
            (Lines{"WAIT 1", "WAIT 2"}));
}

TEST(ReadScriptLineTest, EveryReadAsksForAFullBuffer) {
  // 1,002 bytes take eight requests of 128; none is ever smaller, and no
  // byte is fetched twice.
  ReadOnceThrough(std::string(1000, 'x') + "\r\n");
  int reads = 0;
  // ReadOnceThrough resets the fake at its start and not at its end, so the calls it made can
  // still be counted here.
  for (const fake::Call& call : fake::Current().Calls) {
    if (call.Kind != fake::Operation::Read) continue;
    // Size is what was asked for, not what arrived: seven full reads bring 896 bytes and the
    // eighth only the last 106.
    EXPECT_EQ(call.Size, 128);
    reads++;
  }
  // Eight that deliver bytes, then the requests that find the end.
  EXPECT_GE(reads, 9);
  EXPECT_LE(reads, 11);
}

}  // namespace
