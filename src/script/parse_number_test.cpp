/*
 * Runs a table of number texts through ParseNumberWithOutcome and checks value and outcome
 * together, then checks that ParseNumber gives the same value. The table covers signs, both number
 * forms, the edges of the 32-bit range and each reason for failing.
 */
#include "script/parse_number.h"

#include <gtest/gtest.h>

#include <string>

#include "script/short_string.h"

namespace {

struct NumberCase {
  std::string text;
  int32_t value;
  // Needed beside the value, because "-0" converts to 0 and a failed text gives 0 too.
  NumberOutcome outcome;
};

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

// Two results are easy to misjudge. "-$80000000" stays INT32_MIN, as negating those 32 bits wraps
// to the same bits. "99999999999999999999x" is not a number rather than out of range, because the
// decimal loop reads on after the overflow and meets the x.
TEST_P(ParseNumberTest, ConvertsOrGivesZero) {
  const NumberCase& c = GetParam();
  ShortString s;
  // The longest text in the table has 241 characters, so none is cut at 255.
  AssignText(&s, c.text.c_str());
  NumberOutcome outcome;
  EXPECT_EQ(ParseNumberWithOutcome(&s, &outcome), c.value);
  EXPECT_EQ(outcome, c.outcome);
  EXPECT_EQ(ParseNumber(&s), c.value);
}

const NumberOutcome OK = NumberConverted;

// clang-format off
const NumberCase NumberCases[] = {
    {"440", 440, OK},
    {"007", 7, OK},
    {"+5", 5, OK},
    {"-0", 0, OK},
    {"$1F", 31, OK},
    {"$1f", 31, OK},
    {"$0000000001F", 31, OK},
    {"-$1F", -31, OK},
    {"+$ff", 255, OK},
    {"$7FFFFFFF", 2147483647, OK},
    {"$80000000", INT32_MIN, OK},
    {"-$80000000", INT32_MIN, OK},
    {"$FFFFFFFF", -1, OK},
    {"-$FFFFFFFF", 1, OK},
    {"$123456789", 0, NumberTooManyHexDigits},
    {"2147483647", 2147483647, OK},
    {"2147483648", 0, NumberOutOfRange},
    {"-2147483648", INT32_MIN, OK},
    {"-2147483649", 0, NumberOutOfRange},
    {std::string(200, '0') + "42", 42, OK},
    {std::string(240, '9'), 0, NumberOutOfRange},
    {"-" + std::string(240, '9'), 0, NumberOutOfRange},
    {"99999999999999999999x", 0, NumberNotANumber},
    {"  12", 12, OK},
    {"12 ", 0, NumberNotANumber},
    {"+", 0, NumberEmpty},
    {"-", 0, NumberEmpty},
    {"$", 0, NumberEmpty},
    {"+$", 0, NumberEmpty},
    {"-$", 0, NumberEmpty},
    {"5x", 0, NumberNotANumber},
    {"1e3", 0, NumberNotANumber},
    {"0x10", 0, NumberNotANumber},
    {"$g", 0, NumberNotANumber},
    {"$-1", 0, NumberNotANumber},
    {"+-5", 0, NumberNotANumber},
    {"", 0, NumberEmpty},
    {"   ", 0, NumberEmpty},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(WorkedExamples, ParseNumberTest,
                         testing::ValuesIn(NumberCases));

}  // namespace
