/*
 * Checks the name the player would open against a table of typed command lines, one named test for
 * each row.
 */
#include "player_script_name.h"

#include <gtest/gtest.h>

#include <string>

#include "test_names.h"

namespace {

struct NameCase {
  const char* name;
  std::string typed;
  std::string opened;
};

// 5 + 73 + 1 = 79 characters, so the cut falls just after the last slash and drops the file name
// whole.
const std::string Directory79 = "/tmp/" + std::string(73, 'd') + "/";
const std::string Long87 = Directory79 + "page.ra";

// The control character's literal is split because \x would otherwise take the b as another hex
// digit.
const NameCase NameCases[] = {
    {"PlainName", "page.ra", "page.ra"},
    {"LeadingBlanks", "  \t alarm.ra", "alarm.ra"},
    {"FirstWordOnly", "my song.ra", "my"},
    {"ControlCharacterSeparates",
     "a\x01"
     "b.ra",
     "a"},
    {"NothingGivesPageRa", "", "page.ra"},
    {"BlanksGivePageRa", "   ", "page.ra"},
    {"CutAt79", Long87, Directory79},
    {"Exactly79Kept", std::string(79, 'x'), std::string(79, 'x')},
};

class PlayerScriptNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(PlayerScriptNameTest, IsTheNameThePlayerOpens) {
  EXPECT_EQ(tools::PlayerScriptName(GetParam().typed), GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(Names, PlayerScriptNameTest,
                         testing::ValuesIn(NameCases), testing_support::Named);

}  // namespace
