// Test names from the labels of table rows: stable from build to build and
// readable in `ctest -R`, unlike a dump of the row's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// "cr lf: the second lf" becomes "CrLfTheSecondLf": letters and digits only,
// each word begun in upper case.
inline std::string Identifier(std::string_view label) {
  std::string name;
  bool wordStart = true;
  for (char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      wordStart = true;
      continue;
    }
    name += wordStart
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                : c;
    wordStart = false;
  }
  return name;
}

// The name generator of a table whose rows have a `name` label.
struct NameFromLabel {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return Identifier(info.param.name);
  }
};
inline constexpr NameFromLabel Named{};

}  // namespace testing_support
