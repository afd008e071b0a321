#include "src/macros/date.hpp"

#include <gtest/gtest.h>

#include "literal_fixture.hpp"

namespace zendal_macros::date {
namespace {

using testing::Case;
using testing::Failure;
using testing::Input;

constexpr std::string_view end_of_input = "unexpected end of input";
constexpr std::string_view explicit_sign = "years with more than four digits must have an explicit sign";

TEST(DateParse, CalendarDates) {
  const Case<Date> cases[] = {
      {"2024-02-29", Date{2024, 60}},
      {"2023-03-01", Date{2023, 60}},
      {"2024-12-31", Date{2024, 366}},
      {"2021-1-1", Date{2021, 1}},
      {"-0044-03-15", Date{-44, 75}},  // -44 is a leap year
      {"0000-02-29", Date{0, 60}},
      {"2023-02-29", Failure{"invalid component: day was 29", "29"}},
      {"1900-02-29", Failure{"invalid component: day was 29", "29"}},
      {"2021-04-31", Failure{"invalid component: day was 31", "31"}},
      {"2021-01-00", Failure{"invalid component: day was 0", "00"}},
      {"2021-13-01", Failure{"invalid component: month was 13", "13"}},
      {"2021-00-01", Failure{"invalid component: month was 0", "00"}},
      {"2021-013-01", Failure{"invalid component: month was 13", "013"}},
      // The day is read before the month is checked.
      {"2021-13-300", Failure{"invalid component: day was 300", "300"}},
      {"2021-13-x", Failure{"unexpected token: x", "x"}},
      {"2021-01-01u8", Failure{"invalid component: day was 01u8", "01u8"}},
      {"2021-01-", Failure{std::string(end_of_input), "<invocation>"}},
  };
  testing::expect_cases(parse, cases);
}

TEST(DateParse, OrdinalDates) {
  const Case<Date> cases[] = {
      {"2024-060", Date{2024, 60}},
      {"2024-366", Date{2024, 366}},
      {"2023-365", Date{2023, 365}},
      {"2023-366", Failure{"invalid component: ordinal was 366", "366"}},
      {"2023-000", Failure{"invalid component: ordinal was 0", "000"}},
      {"2023-70000", Failure{"invalid component: month or ordinal was 70000", "70000"}},
      {"2021-", Failure{std::string(end_of_input), "<invocation>"}},
  };
  testing::expect_cases(parse, cases);
}

TEST(DateParse, WeekDates) {
  const Case<Date> cases[] = {
      {"2019-W 01-1", Date{2018, 365}},  // the Monday of week 1 lies in the previous year
      {"2019-W 01-2", Date{2019, 1}},
      {"2020-W 53-5", Date{2021, 1}},  // and the last days of a long year in the next one
      {"2024-W 09-4", Date{2024, 60}},
      {"2021-W 53-1", Failure{"invalid component: week was 53", "W 53"}},
      {"2021-W 00-1", Failure{"invalid component: week was 0", "W 00"}},
      {"2021-W 256-1", Failure{"invalid component: week was 256", "256"}},
      {"2021-W 01-8", Failure{"invalid component: day was 8", "8"}},
      {"2021-W 01-0", Failure{"invalid component: day was 0", "0"}},
      {"2021-W 53-9", Failure{"invalid component: week was 53", "W 53"}},  // the week is checked first
      {"2021-W 00-x", Failure{"unexpected token: x", "x"}},              // after both are read
      {"2021-W 01 1", Failure{"unexpected token: 1", "1"}},
      {"2021-W 01", Failure{std::string(end_of_input), "<invocation>"}},
      // The compiler reads `W01` as one identifier.
      {"2019-W01-2", Failure{"unexpected token: W01", "W01"}},
      {"2019-w 01-2", Failure{"unexpected token: w", "w"}},
  };
  testing::expect_cases(parse, cases);
}

// Week dates at both ends of the year range. The last week of +999999 ends
// in year 1000000, which no date may have: its days there are rejected as a
// week out of range rather than emitted with a year beyond 999999.
TEST(DateParse, WeekDatesAtTheEndsOfTheRange) {
  const Case<Date> cases[] = {
      {"+999999-W 52-5", Date{999999, 365}},
      {"+999999-W 52-6", Failure{"invalid component: week was 52", "W 52"}},
      {"+999999-W 52-7", Failure{"invalid component: week was 52", "W 52"}},
      {"-999999-W 01-1", Date{-999999, 1}},  // year -999999 begins on a Monday
  };
  testing::expect_cases(parse, cases);
}

TEST(DateParse, Years) {
  const Case<Date> cases[] = {
      {"9999-12-31", Date{9999, 365}},
      {"09999-01-01", Date{9999, 1}},  // the rule is about the value, not the digits
      {"+10000-01-01", Date{10000, 1}},
      {"+2024-02-29", Date{2024, 60}},
      {"-999999-01-01", Date{-999999, 1}},
      {"+999999-12-31", Date{999999, 365}},
      {"1_999-01-01", Date{1999, 1}},
      {"10000-01-01", Failure{std::string(explicit_sign), "10000"}},
      {"010000-01-01", Failure{std::string(explicit_sign), "010000"}},
      {"+1000000-01-01", Failure{"invalid component: year was 1000000", "+1000000"}},
      {"-1000000-01-01", Failure{"invalid component: year was -1000000", "-1000000"}},
      {"1000000-01-01", Failure{"invalid component: year was 1000000", "1000000"}},
      {"99999999999-01-01", Failure{"invalid component: year was 99999999999", "99999999999"}},
      {"2021.5-01-01", Failure{"invalid component: year was 2021.5", "2021.5"}},
      {"x-01-01", Failure{"unexpected token: x", "x"}},
      {"(2021)-01-01", Failure{"unexpected token: (2021)", "(2021)"}},
      {"2021/01/01", Failure{"unexpected token: /", "/"}},
      {"2021", Failure{std::string(end_of_input), "<invocation>"}},
      {"", Failure{std::string(end_of_input), "<invocation>"}},
  };
  testing::expect_cases(parse, cases);
}

// A literal that another macro built may carry its own minus sign; with a
// written `-` before it, -(-2^31) must not overflow.
TEST(DateParse, NegativeYearLiteral) {
  EXPECT_EQ(testing::parse_input(parse, Input::hand_built({"-", "-2147483648", "-", "01", "-", "01"})),
            testing::Outcome<Date>(Failure{"invalid component: year was 2147483648", "- -2147483648"}));
  EXPECT_EQ(testing::parse_input(parse, Input::hand_built({"-2024", "-", "01", "-", "01"})),
            testing::Outcome<Date>(Date{-2024, 1}));
}

TEST(DateParse, StopsAfterTheDate) {
  for (std::string_view text : {"2021-01-01 12:00", "2021-001 12:00", "2020-W 53-5 12:00"}) {
    Input input(text);
    EXPECT_TRUE(parse(input.cursor())) << text;
    EXPECT_EQ(input.rest(), "12:00") << text;
  }
}

}  // namespace
}  // namespace zendal_macros::date
