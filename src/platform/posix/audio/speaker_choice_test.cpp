#include "platform/posix/audio/speaker_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// A speaker of the fixture's table: whether it is wanted and opens.
struct FakeSpeaker {
  const char* Name;
  bool Wanted;
  bool Opens;
};

std::vector<FakeSpeaker> fakes;
// Each open, as "name <tried>" ("-" for no name tried).
std::vector<std::string> opens;

template <int Index>
bool Wanted() {
  return fakes[Index].Wanted;
}

template <int Index>
bool Open(const char* tried) {
  opens.push_back(std::string(fakes[Index].Name) + " <" +
                  (tried != nullptr ? tried : "-") + ">");
  return fakes[Index].Opens;
}

template <int Index>
posix::Speaker Make() {
  posix::Speaker speaker = posix::NoSpeaker;
  speaker.Name = fakes[Index].Name;
  speaker.Wanted = Wanted<Index>;
  speaker.Open = Open<Index>;
  return speaker;
}

struct ChoiceCase {
  const char* what;
  std::vector<FakeSpeaker> table;
  int chosen;  // -1: none
  std::vector<std::string> opens;
};

TEST(SpeakerChoiceTest, FirstWantedSpeakerThatOpensIsChosen) {
  const ChoiceCase cases[] = {
      {"the first opens",
       {{"A", true, true}, {"B", true, true}, {"C", true, true}},
       0,
       {"A <->"}},
      {"the one after an absent one",
       {{"A", true, false}, {"B", true, true}, {"C", true, true}},
       1,
       {"A <->", "B <A>"}},
      {"every absent one named to the next",
       {{"A", true, false}, {"B", true, false}, {"C", true, true}},
       2,
       {"A <->", "B <A>", "C <A, B>"}},
      {"one not wanted is neither opened nor named",
       {{"T", false, true}, {"A", true, false}, {"C", true, true}},
       2,
       {"A <->", "C <A>"}},
      {"none opens",
       {{"A", true, false}, {"B", true, false}, {"C", true, false}},
       -1,
       {"A <->", "B <A>", "C <A, B>"}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    fakes = c.table;
    opens.clear();
    const posix::Speaker speakers[] = {Make<0>(), Make<1>(), Make<2>()};
    const posix::Speaker* const list[] = {&speakers[0], &speakers[1],
                                          &speakers[2]};
    std::string tried;
    const posix::Speaker* chosen = posix::ChooseSpeaker({list, 3}, &tried);
    EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : list[c.chosen]);
    EXPECT_EQ(opens, c.opens);
  }
}

// The test output takes the place of every speaker when its variable names
// a file, a PC speaker too; otherwise it is not tried, and the last
// speaker is always tried.
TEST(SpeakerChoiceTest, TestOutputComesFirstAndOnlyWhenNamed) {
  posix::SpeakerList list = posix::Speakers();
  ASSERT_GE(list.Count, 2u);
  const posix::Speaker* first = list.Speakers[0];
  ASSERT_NE(first->Wanted, nullptr);
  setenv("TONESCRIPT_TEST_OUTPUT", "/dev/null", 1);
  EXPECT_TRUE(first->Wanted());
  unsetenv("TONESCRIPT_TEST_OUTPUT");
  EXPECT_FALSE(first->Wanted());
  EXPECT_EQ(list.Speakers[list.Count - 1]->Wanted, nullptr);
}

}  // namespace
