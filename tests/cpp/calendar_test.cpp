// The calendar functions against an independent algorithm: days counted from
// 1970-01-01 with March-based years and 400-year eras, so neither the
// January-based tables nor the weekday formula of the code under test appear
// in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/foundation/calendar.hpp"
#include "src/foundation/internal_error.hpp"

namespace zendal_macros {
namespace {

// ---------------------------------------------------------------------------
// The oracle.

struct CivilDate {
  std::int64_t year;
  std::int64_t month;  // 1..=12
  std::int64_t day;    // 1..=31
};

constexpr std::int64_t days_per_era = 146'097;  // 400 Gregorian years
// Days from 0000-03-01 to 1970-01-01.
constexpr std::int64_t epoch_shift = 719'468;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Days since 1970-01-01. The year starts on 1 March, so the leap day ends it.
constexpr std::int64_t days_from_civil(CivilDate date) {
  const std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;                              // 0..=399
  const std::int64_t march_month = date.month > 2 ? date.month - 3 : date.month + 9;  // 0..=11
  const std::int64_t day_of_year = (153 * march_month + 2) / 5 + date.day - 1;     // 0..=365
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * days_per_era + day_of_era - epoch_shift;
}

constexpr CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t shifted = days + epoch_shift;
  const std::int64_t era = floor_div(shifted, days_per_era);
  const std::int64_t day_of_era = shifted - era * days_per_era;  // 0..=146096
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;  // 0..=399
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t march_month = (5 * day_of_year + 2) / 153;  // 0..=11
  const std::int64_t day = day_of_year - (153 * march_month + 2) / 5 + 1;
  const std::int64_t month = march_month < 10 ? march_month + 3 : march_month - 9;
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

// Monday = 0; 1970-01-01 was a Thursday.
constexpr std::int64_t weekday(std::int64_t days) { return days + 3 - 7 * floor_div(days + 3, 7); }

constexpr std::int64_t new_year(std::int64_t year) { return days_from_civil({year, 1, 1}); }

// The Monday of ISO week 1: the week that holds 4 January.
constexpr std::int64_t iso_year_start(std::int64_t year) {
  const std::int64_t january_4 = days_from_civil({year, 1, 4});
  return january_4 - weekday(january_4);
}

// The oracle itself, against dates everyone knows.
static_assert(days_from_civil({1970, 1, 1}) == 0);
static_assert(weekday(days_from_civil({2000, 1, 1})) == 5);  // a Saturday
static_assert(weekday(days_from_civil({2024, 2, 29})) == 3);  // a Thursday
static_assert(days_from_civil({2000, 3, 1}) - days_from_civil({2000, 2, 28}) == 2);
static_assert(days_from_civil({1900, 3, 1}) - days_from_civil({1900, 2, 28}) == 1);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).month == 12 && civil_from_days(-1).day == 31);

// ---------------------------------------------------------------------------
// The sample: every year near both ends of the range and near 0, and a
// stride between them that is coprime to 400, so every position in the
// 400-year cycle is met many times.

constexpr std::int32_t min_year = -999'999;
constexpr std::int32_t max_year = 999'999;

std::vector<std::int32_t> sample_years() {
  std::vector<std::int32_t> years;
  auto add_range = [&](std::int32_t first, std::int32_t last) {
    for (std::int32_t year = first; year <= last; ++year) years.push_back(year);
  };
  add_range(min_year, min_year + 800);
  add_range(-800, 800);
  add_range(max_year - 800, max_year);
  for (std::int32_t year = min_year; year <= max_year; year += 997) years.push_back(year);
  return years;
}

const std::vector<std::int32_t>& years() {
  static const std::vector<std::int32_t> sample = sample_years();
  return sample;
}

// ---------------------------------------------------------------------------

TEST(CalendarOracle, YearLengthsAndLeapYears) {
  for (std::int32_t year : years()) {
    SCOPED_TRACE(year);
    const std::int64_t length = new_year(year + 1) - new_year(year);
    EXPECT_EQ(calendar::days_in_year(year), length);
    EXPECT_EQ(calendar::is_leap_year(year), length == 366);
  }
}

TEST(CalendarOracle, MonthLengths) {
  for (std::int32_t year : years()) {
    SCOPED_TRACE(year);
    for (std::uint8_t month = 1; month <= 12; ++month) {
      const CivilDate next = month == 12 ? CivilDate{year + 1, 1, 1} : CivilDate{year, month + 1, 1};
      const std::int64_t length = days_from_civil(next) - days_from_civil({year, month, 1});
      EXPECT_EQ(calendar::days_in_year_month(year, month), length) << "month " << int{month};
    }
  }
}

// Every day of every sampled year, named by the oracle's own conversion.
TEST(CalendarOracle, CalendarDateToOrdinal) {
  for (std::int32_t year : years()) {
    const std::int64_t first = new_year(year);
    for (std::int64_t days = first; days < new_year(year + 1); ++days) {
      const CivilDate date = civil_from_days(days);
      const auto expected = std::pair{year, static_cast<std::uint16_t>(days - first + 1)};
      const auto actual = calendar::ymd_to_yo(static_cast<std::int32_t>(date.year), static_cast<std::uint8_t>(date.month),
                                             static_cast<std::uint8_t>(date.day));
      ASSERT_EQ(actual, expected) << date.year << "-" << date.month << "-" << date.day;
    }
  }
}

TEST(CalendarOracle, WeekdayOfOrdinal) {
  for (std::int32_t year : years()) {
    for (std::int32_t ordinal = 1; ordinal <= 7; ++ordinal) {
      const std::int64_t expected = weekday(new_year(year) + ordinal - 1);
      ASSERT_EQ(calendar::weekday_of_ordinal(year, ordinal), expected) << year << ", ordinal " << ordinal;
    }
  }
}

TEST(CalendarOracle, WeeksInYear) {
  for (std::int32_t year : years()) {
    const std::int64_t weeks = (iso_year_start(year + 1) - iso_year_start(year)) / 7;
    ASSERT_EQ(calendar::weeks_in_year(year), weeks) << year;
  }
}

// Every day of every week of every sampled week-based year, including the
// days that belong to the neighbouring calendar years (and, for +999999, to
// the year 1000000, which the date parser rejects on its own).
TEST(CalendarOracle, WeekDateToOrdinal) {
  for (std::int32_t year : years()) {
    const std::int64_t start = iso_year_start(year);
    for (std::uint8_t week = 1; week <= calendar::weeks_in_year(year); ++week) {
      for (std::uint8_t weekday = 1; weekday <= 7; ++weekday) {
        const std::int64_t days = start + 7 * (week - 1) + (weekday - 1);
        const auto calendar_year = static_cast<std::int32_t>(civil_from_days(days).year);
        const auto expected = std::pair{calendar_year, static_cast<std::uint16_t>(days - new_year(calendar_year) + 1)};
        ASSERT_EQ(calendar::ywd_to_yo(year, week, weekday), expected)
            << year << "-W" << int{week} << "-" << int{weekday};
      }
    }
  }
}

// Values anyone can check on a calendar, so that a fault shared by the oracle
// and the code would still show.
TEST(Calendar, KnownValues) {
  for (std::int32_t year : {2000, 2024, 0, -4, -400}) EXPECT_TRUE(calendar::is_leap_year(year)) << year;
  for (std::int32_t year : {1900, 2023, -100, -1}) EXPECT_FALSE(calendar::is_leap_year(year)) << year;
  for (std::int32_t year : {2015, 2020, 2026}) EXPECT_EQ(calendar::weeks_in_year(year), 53) << year;
  for (std::int32_t year : {2019, 2021, 2024}) EXPECT_EQ(calendar::weeks_in_year(year), 52) << year;
  EXPECT_EQ(calendar::weekday_of_ordinal(2024, 1), 0);  // Monday
  EXPECT_EQ(calendar::weekday_of_ordinal(2019, 4), 4);  // Friday
  EXPECT_EQ(calendar::ywd_to_yo(2019, 1, 1), std::pair(2018, std::uint16_t{365}));
  EXPECT_EQ(calendar::ywd_to_yo(2019, 1, 2), std::pair(2019, std::uint16_t{1}));
  EXPECT_EQ(calendar::ywd_to_yo(2020, 53, 5), std::pair(2021, std::uint16_t{1}));
  EXPECT_EQ(calendar::ymd_to_yo(2024, 2, 29), std::pair(2024, std::uint16_t{60}));
  EXPECT_EQ(calendar::ymd_to_yo(2023, 3, 1), std::pair(2023, std::uint16_t{60}));
  EXPECT_EQ(calendar::weekday_of_ordinal(min_year, 1), 0);  // year -999999 begins on a Monday
}

TEST(Calendar, MonthOutsideTheYearIsAnInternalError) {
  for (std::uint8_t month : {0, 13}) {
    for (auto call : {+[](std::uint8_t m) { (void)calendar::days_in_year_month(2024, m); },
                      +[](std::uint8_t m) { (void)calendar::ymd_to_yo(2024, m, 1); }}) {
      try {
        call(month);
        ADD_FAILURE() << "month " << int{month} << " was accepted";
      } catch (const InternalError& e) {
        EXPECT_EQ(std::string_view(e.what()), std::string(internal_error_prefix) + "invalid month");
      }
    }
  }
}

}  // namespace
}  // namespace zendal_macros
