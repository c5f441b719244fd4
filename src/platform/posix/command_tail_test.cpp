#include "platform/posix/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Tail(std::vector<std::string> arguments) {
  std::vector<const char*> argv;
  argv.push_back("tonescript");
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  ShortString tail;
  tail.Length = 200;  // Whatever was there before must not matter.
  posix::JoinCommandTail(static_cast<int>(argv.size()), argv.data(), &tail);
  return std::string(reinterpret_cast<const char*>(tail.Text), tail.Length);
}

struct Case {
  std::vector<std::string> arguments;
  std::string expected;
};

TEST(JoinCommandTail, JoinsArgumentsWithSingleSpaces) {
  const Case table[] = {
      {{}, ""},
      {{"song.ra"}, "song.ra"},
      {{"a", "b", "c"}, "a b c"},
      {{"two words"}, "two words"},  // A quoted argument keeps its space.
      {{"a", "", "b"}, "a  b"},      // An empty argument still gets its space.
      {{""}, ""},
  };
  for (const Case& entry : table) {
    EXPECT_EQ(Tail(entry.arguments), entry.expected);
  }
}

TEST(JoinCommandTail, CutsAt127Characters) {
  const std::string exact(127, 'x');
  const std::string longer(200, 'y');
  const std::string first(126, 'a');
  const Case table[] = {
      {{exact}, exact},
      {{longer}, longer.substr(0, 127)},
      {{first, "b"}, first + " "},      // The space is the 127th character.
      {{first, "", "c"}, first + " "},  // Nothing follows a full tail.
      {{std::string(120, 'p'), "qqqqqqqqqq"},
       std::string(120, 'p') + " qqqqqq"},
  };
  for (const Case& entry : table) {
    EXPECT_EQ(Tail(entry.arguments), entry.expected);
  }
}

}  // namespace
