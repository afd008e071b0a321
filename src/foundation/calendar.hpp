// The proleptic Gregorian calendar and ISO 8601 week dates, and the units of
// a time of day: the arithmetic every literal parser checks its values with.
//
// Years run over ±999999 and fit 32 bits; the intermediates are 64-bit, with
// their ranges for that domain noted beside them.
#pragma once

#include <cstdint>
#include <utility>

#include "src/foundation/internal_error.hpp"

namespace zendal_macros::calendar {

inline constexpr std::uint8_t hours_per_day = 24;
inline constexpr std::uint8_t minutes_per_hour = 60;
inline constexpr std::uint8_t seconds_per_minute = 60;
inline constexpr double seconds_per_minute_f64 = 60.0;
inline constexpr double nanoseconds_per_second_f64 = 1'000'000'000.0;

// Divisible by 4, and not by 100 unless by 400; holds for zero and negative
// years of the proleptic calendar. For a multiple of 100 the low 4 bits decide
// (divisible by 400 iff by 16), else the low 2 bits (divisible by 4).
constexpr bool is_leap_year(std::int32_t year) noexcept {
  const auto bits = static_cast<std::uint32_t>(year);
  return (bits & (year % 100 == 0 ? 0b1111u : 0b11u)) == 0;
}

constexpr std::uint16_t days_in_year(std::int32_t year) noexcept { return is_leap_year(year) ? 366 : 365; }

// Division rounding toward negative infinity, for the calendar's negative years.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Weekday of the ordinal-th day of the year (1 is 1 January), Monday = 0 to
// Sunday = 6: the days since a Monday, counted from day 1 of year 1.
constexpr std::uint8_t weekday_of_ordinal(std::int32_t year, std::int32_t ordinal) noexcept {
  const std::int64_t y = std::int64_t{year} - 1;                                       // [-1000000, 999998]
  const std::int64_t leap_days = floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);  // [-242500, 242499]
  const std::int64_t days = y + ordinal + leap_days + 6;                               // [-1242493, 1242869]
  return static_cast<std::uint8_t>(days - 7 * floor_div(days, 7));                      // [0, 6]
}

// ISO 8601 weeks: 53 when 1 January is a Thursday, or a Wednesday in a leap
// year; otherwise 52.
constexpr std::uint8_t weeks_in_year(std::int32_t year) noexcept {
  const std::uint8_t new_year = weekday_of_ordinal(year, 1);
  return (new_year == 3 || (new_year == 2 && is_leap_year(year))) ? 53 : 52;
}

// Length of a month. The caller has checked 1 <= month <= 12; any other
// month is an internal error.
constexpr std::uint8_t days_in_year_month(std::int32_t year, std::uint8_t month) {
  constexpr std::uint8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) unreachable("invalid month");
  const bool leap_february = month == 2 && is_leap_year(year);
  return static_cast<std::uint8_t>(lengths[month - 1] + (leap_february ? 1 : 0));
}

// Calendar date to (year, day of the year); the caller has checked month and
// day, and a month outside 1..=12 is an internal error.
constexpr std::pair<std::int32_t, std::uint16_t> ymd_to_yo(std::int32_t year, std::uint8_t month, std::uint8_t day) {
  constexpr std::uint16_t days_before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) unreachable("invalid month");
  const std::uint16_t leap_day = month > 2 && is_leap_year(year) ? 1 : 0;
  return {year, static_cast<std::uint16_t>(days_before_month[month - 1] + leap_day + day)};  // [1, 366]
}

// ISO week date (weekday 1 = Monday to 7 = Sunday) to (year, day of the
// year). Week 1 is the week holding 4 January, so the first and last days of
// a week-based year may lie in the previous or the next calendar year.
constexpr std::pair<std::int32_t, std::uint16_t> ywd_to_yo(std::int32_t year, std::uint8_t week,
                                                           std::uint8_t weekday) noexcept {
  const std::int32_t ordinal = 7 * week + weekday - (weekday_of_ordinal(year, 4) + 4);  // [-2, 374] for valid input
  if (ordinal <= 0) return {year - 1, static_cast<std::uint16_t>(ordinal + days_in_year(year - 1))};
  if (ordinal > days_in_year(year)) return {year + 1, static_cast<std::uint16_t>(ordinal - days_in_year(year))};
  return {year, static_cast<std::uint16_t>(ordinal)};
}

}  // namespace zendal_macros::calendar
