#include "script/parse_number.h"

#include <gtest/gtest.h>

#include <string>

#include "script/short_string.h"

namespace {

struct NumberCase {
  std::string text;
  int32_t value;
  NumberOutcome outcome;
};

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ConvertsOrGivesZero) {
  const NumberCase& c = GetParam();
  ShortString s;
  AssignText(&s, c.text.c_str());
  NumberOutcome outcome;
  EXPECT_EQ(ParseNumberWithOutcome(&s, &outcome), c.value);
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(ParseNumber(&s), c.value);
}

const NumberOutcome OK = NumberConverted;

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ParseNumberTest,
    testing::Values(
        NumberCase{"440", 440, OK}, NumberCase{"007", 7, OK},
        NumberCase{"+5", 5, OK}, NumberCase{"-0", 0, OK},
        NumberCase{"$1F", 31, OK}, NumberCase{"$1f", 31, OK},
        NumberCase{"$0000000001F", 31, OK}, NumberCase{"-$1F", -31, OK},
        NumberCase{"+$ff", 255, OK},
        NumberCase{"$7FFFFFFF", 2147483647, OK},
        NumberCase{"$80000000", INT32_MIN, OK},
        NumberCase{"-$80000000", INT32_MIN, OK},
        NumberCase{"$FFFFFFFF", -1, OK}, NumberCase{"-$FFFFFFFF", 1, OK},
        NumberCase{"$123456789", 0, NumberTooManyHexDigits},
        NumberCase{"2147483647", 2147483647, OK},
        NumberCase{"2147483648", 0, NumberOutOfRange},
        NumberCase{"-2147483648", INT32_MIN, OK},
        NumberCase{"-2147483649", 0, NumberOutOfRange},
        NumberCase{std::string(200, '0') + "42", 42, OK},
        NumberCase{std::string(240, '9'), 0, NumberOutOfRange},
        NumberCase{"-" + std::string(240, '9'), 0, NumberOutOfRange},
        NumberCase{"99999999999999999999x", 0, NumberNotANumber},
        NumberCase{"  12", 12, OK}, NumberCase{"12 ", 0, NumberNotANumber},
        NumberCase{"+", 0, NumberEmpty}, NumberCase{"-", 0, NumberEmpty},
        NumberCase{"$", 0, NumberEmpty}, NumberCase{"+$", 0, NumberEmpty},
        NumberCase{"-$", 0, NumberEmpty}, NumberCase{"5x", 0, NumberNotANumber},
        NumberCase{"1e3", 0, NumberNotANumber},
        NumberCase{"0x10", 0, NumberNotANumber},
        NumberCase{"$g", 0, NumberNotANumber},
        NumberCase{"$-1", 0, NumberNotANumber},
        NumberCase{"+-5", 0, NumberNotANumber}, NumberCase{"", 0, NumberEmpty},
        NumberCase{"   ", 0, NumberEmpty}));

}  // namespace
