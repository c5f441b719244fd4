/*
 * Tests the temporary name's length limit on plain strings, and the script check on real files in
 * a scratch directory. The second needs actual links, since the check goes by file identity and
 * not by spelling.
 */
#include "output_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "scratch_directory.h"

namespace {

TEST(TemporaryPattern, StaysWithinTheLongestNameAFolderTakes) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  struct Case {
    std::string path;
    std::size_t nameMax;
    std::string pattern;
  };
  // The suffix takes 12 bytes, so with a limit of 255 a name of 243 bytes fits whole and one of
  // 244 loses its last byte. The folder part does not count towards the limit. In the accented
  // cases, 11 + 12 bytes exceed 21 and the cut at 9 would split the character, while 10 + 12 is
  // exactly 22.
  const std::vector<Case> cases = {
      {"out.wav", 255, "out.wav.part-XXXXXX"},
      {"a/b/out.wav", 255, "a/b/out.wav.part-XXXXXX"},
      {"/out.wav", 255, "/out.wav.part-XXXXXX"},
      {"a/" + std::string(243, 'n'), 255,
       "a/" + std::string(243, 'n') + ".part-XXXXXX"},
      {"a/" + std::string(244, 'n'), 255,
       "a/" + std::string(243, 'n') + ".part-XXXXXX"},
      {std::string(255, 'n'), 255, std::string(243, 'n') + ".part-XXXXXX"},
      // Cut before a character, not inside it.
      {std::string(8, 'n') + e + "x", 21, std::string(8, 'n') + ".part-XXXXXX"},
      {std::string(8, 'n') + e, 22, std::string(8, 'n') + e + ".part-XXXXXX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render::TemporaryPattern(c.path, c.nameMax), c.pattern)
        << c.path.size() << " bytes, at most " << c.nameMax;
  }
}

TEST(OutputIsNotScript, TheSameFileByAnyNameIsRefused) {
  testing_support::ScratchDirectory scratch("tonescript-output");
  const std::string script = scratch.Write("TONE 440 1\r\n", "s.ra");
  scratch.Write("TONE 440 1\r\n", "other.ra");
  ASSERT_EQ(link(script.c_str(), scratch.Path("hard.ra").c_str()), 0);
  // A relative link target is resolved from the link's own folder, so "s.ra" names the script
  // beside it.
  ASSERT_EQ(symlink("s.ra", scratch.Path("soft.ra").c_str()), 0);
  struct Case {
    std::string output;
    bool refused;
  };
  // other.ra has the script's very contents but is another file, and new.wav does not exist; both
  // are accepted.
  const std::vector<Case> cases = {
      {script, true},
      {scratch.Path("./s.ra"), true},
      {scratch.Path("hard.ra"), true},
      {scratch.Path("soft.ra"), true},
      {scratch.Path("other.ra"), false},
      {scratch.Path("new.wav"), false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(!render::OutputIsNotScript(c.output, script, &error), c.refused)
        << c.output;
    if (c.refused) {
      EXPECT_NE(error.find("is the script"), std::string::npos) << error;
    }
  }
}

}  // namespace
