/*
 * Runs the two date-time parsers over literal text and compares each result with a value, or with
 * an error message and the source text it points at. Both read a date and then a time;
 * `datetime::parse` also takes an optional offset, while `utc_datetime::parse` refuses one. Inputs
 * with several faults pin down which is reported first.
 */
#include "src/macros/datetime.hpp"

#include <gtest/gtest.h>

#include "literal_fixture.hpp"
#include "src/macros/utc_datetime.hpp"

namespace zendal_macros {
namespace {

using date::Date;
using datetime::DateTime;
using offset::Offset;
using testing::Case;
using testing::Failure;
using time::Time;
using utc_datetime::UtcDateTime;

// The second field is the day of the year, not a month: 29 February 2024 is 31 + 29 = 60.
constexpr Date new_year_2024{2024, 1};
// The last field counts nanoseconds, so `.5` of a second is 500'000'000.
constexpr Time midnight{0, 0, 0, 0};

// A missing offset stays `none` and is distinct from a zero one, which `UTC` and `+00:00` both
// give. The sign applies to every part, so `-05:30` is {-5, -30, 0}.
TEST(DateTimeParse, OptionalOffset) {
  const Case<DateTime> cases[] = {
      {"2024-01-01 0:00", DateTime{new_year_2024, midnight, proc_macro::none}},
      {"2024-01-01 0:00 UTC", DateTime{new_year_2024, midnight, Offset{0, 0, 0}}},
      {"2024-01-01 0:00 +00:00", DateTime{new_year_2024, midnight, Offset{0, 0, 0}}},
      {"2024-02-29 1:30 pm -05:30", DateTime{Date{2024, 60}, Time{13, 30, 0, 0}, Offset{-5, -30, 0}}},
      {"2019-W 01-1 23:59:59.5 +01", DateTime{Date{2018, 365}, Time{23, 59, 59, 500'000'000}, Offset{1, 0, 0}}},
  };
  testing::expect_cases(datetime::parse, cases);
}

// An offset's range is checked only after its parts are read: `+26` reports the hour, but `+26:`
// reports the end of input. That error has no token to point at, hence `<invocation>`.
TEST(DateTimeParse, Rejected) {
  const Case<DateTime> cases[] = {
      {"2024-01-01 0:00 Z", Failure{"unexpected token: Z", "Z"}},
      {"2024-01-01 0:00 +26", Failure{"invalid component: hour was 26", "26"}},
      {"2024-01-01 0:00 +05:x", Failure{"unexpected token: x", "x"}},
      {"2024-01-01 0:00 +05:30 extra", Failure{"unexpected token: extra", "extra"}},
      {"2024-01-01 0:00 UTC +01:00", Failure{"unexpected token: +", "+"}},
      // An offset cut short is an error, as it is in offset!; only an offset
      // left out entirely is none.
      {"2024-01-01 0:00 +", Failure{"unexpected end of input", "<invocation>"}},
      {"2024-01-01 0:00 -05:", Failure{"unexpected end of input", "<invocation>"}},
      {"2024-01-01 0:00 -05:30:", Failure{"unexpected end of input", "<invocation>"}},
      {"2024-01-01 0:00 +26:", Failure{"unexpected end of input", "<invocation>"}},
      // Each component fails before the next one is looked at.
      {"2023-02-29 24:00 Z", Failure{"invalid component: day was 29", "29"}},
      {"2024-01-01 24:00 Z", Failure{"invalid component: hour was 24", "24"}},
      {"2024-01-01", Failure{"unexpected end of input", "<invocation>"}},
      {"2024-01-01 UTC", Failure{"unexpected token: UTC", "UTC"}},
  };
  testing::expect_cases(datetime::parse, cases);
}

// Even a zero offset is refused, at its first token. Day 366 is valid for +10000 because that year
// is divisible by 400, and `12 pm` without minutes is noon.
TEST(UtcDateTimeParse, DateAndTimeOnly) {
  const Case<UtcDateTime> cases[] = {
      {"2024-01-01 0:00", UtcDateTime{new_year_2024, midnight}},
      {"+10000-366 12 pm", UtcDateTime{Date{10000, 366}, Time{12, 0, 0, 0}}},
      {"2024-01-01 0:00 UTC", Failure{"unexpected token: UTC", "UTC"}},
      {"2024-01-01 0:00 +00:00", Failure{"unexpected token: +", "+"}},
      {"2024-13-01 0:00", Failure{"invalid component: month was 13", "13"}},
      {"2024-01-01 0:60", Failure{"invalid component: minute was 60", "60"}},
      {"2024-01-01", Failure{"unexpected end of input", "<invocation>"}},
  };
  testing::expect_cases(utc_datetime::parse, cases);
}

}  // namespace
}  // namespace zendal_macros
