// Calendar rules and unit constants shared with the runtime library.
#pragma once

#include <cstdint>

namespace zendal_macros::util {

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

// Floor division and a non-negative remainder, for the calendar's negative years.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Weekday of 1 January, Monday = 0 to Sunday = 6.
constexpr std::uint8_t weekday_of_new_year(std::int32_t year) noexcept {
  const std::int64_t y = std::int64_t{year} - 1;
  const std::int64_t days = y + 1 + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + 6;
  return static_cast<std::uint8_t>(days - 7 * floor_div(days, 7));
}

// ISO 8601 weeks: 53 when 1 January is a Thursday, or a Wednesday in a leap
// year; otherwise 52.
constexpr std::uint8_t weeks_in_year(std::int32_t year) noexcept {
  const std::uint8_t new_year = weekday_of_new_year(year);
  return (new_year == 3 || (new_year == 2 && is_leap_year(year))) ? 53 : 52;
}

// 71 of every 400 years have 53 weeks.
static_assert([] {
  int long_years = 0;
  for (std::int32_t year = 0; year < 400; ++year) long_years += weeks_in_year(year) == 53;
  return long_years == 71;
}());

}  // namespace zendal_macros::util
