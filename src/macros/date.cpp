#include "src/macros/date.hpp"

#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "src/foundation/calendar.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

// The calendar's own checks, evaluated here, in the one file that reads
// dates, rather than in every file that includes the calendar.
namespace zendal_macros::calendar {

// 71 of every 400 years have 53 weeks.
static_assert([] {
  int long_years = 0;
  for (std::int32_t year = 0; year < 400; ++year) long_years += weeks_in_year(year) == 53;
  return long_years == 71;
}());
static_assert(weekday_of_ordinal(2024, 1) == 0);  // a Monday
static_assert(ymd_to_yo(2024, 12, 31) == std::pair(2024, std::uint16_t{366}));
static_assert(ywd_to_yo(2020, 53, 5) == std::pair(2021, std::uint16_t{1}));

}  // namespace zendal_macros::calendar

namespace zendal_macros::date {

namespace {

constexpr std::int64_t max_year = 999'999;
// The largest year that may be written without a sign.
constexpr std::int64_t max_unsigned_year = 9'999;
constexpr TextView explicit_sign_message = "years with more than four digits must have an explicit sign";

bool is_year_in_range(std::int64_t year) { return year >= -max_year && year <= max_year; }

// The sign written before the year, if any.
struct Sign {
  std::int64_t factor = 1;
  Optional<Span> span;
};

// sign := "-" | "+" | nothing
Sign consume_sign(Cursor& cursor) {
  if (MacroResult<Span> minus = consume_punct('-', cursor)) return {-1, *minus};
  if (MacroResult<Span> plus = consume_punct('+', cursor)) return {1, *plus};
  return {};
}

// year := sign integer, |year| <= 999999, and more than four digits only with a sign
MacroResult<std::int32_t> parse_year(Cursor& cursor) {
  const Sign sign = consume_sign(cursor);
  auto number = consume_number<std::int32_t>("year", cursor);
  if (!number) return std::move(number).error();
  const auto [year_span, magnitude] = *number;

  // Widened: a literal that another macro built may carry a `-` of its own,
  // and -(-2^31) does not fit 32 bits.
  const std::int64_t year = sign.factor * std::int64_t{magnitude};
  if (!is_year_in_range(year)) {
    return Error(InvalidComponent{"year", Text::decimal(year), sign.span.value_or(year_span), year_span});
  }
  const bool has_many_digits = year < -max_unsigned_year || year > max_unsigned_year;
  if (!sign.span && has_many_digits) return Error(Custom{explicit_sign_message, year_span, year_span});
  return static_cast<std::int32_t>(year);
}

// A week that the year does not have, reported from `W` to the week.
Error invalid_week(std::uint8_t week, Span w_span, Span week_span) {
  return Error(InvalidComponent{"week", Text::decimal(week), w_span, week_span});
}

// week_date := "W" week "-" weekday    (the `W` already taken, at `w_span`)
MacroResult<Date> parse_week_date(std::int32_t year, Span w_span, Cursor& cursor) {
  auto week = consume_number<std::uint8_t>("week", cursor);
  if (!week) return std::move(week).error();
  const auto [week_span, week_number] = *week;
  if (auto dash = consume_punct('-', cursor); !dash) return std::move(dash).error();
  auto weekday = consume_number<std::uint8_t>("day", cursor);
  if (!weekday) return std::move(weekday).error();
  const auto [weekday_span, weekday_number] = *weekday;

  if (week_number == 0 || week_number > calendar::weeks_in_year(year)) return invalid_week(week_number, w_span, week_span);
  if (weekday_number == 0 || weekday_number > 7) {
    return Error(InvalidComponent{"day", Text::decimal(weekday_number), weekday_span, weekday_span});
  }

  const auto [date_year, ordinal] = calendar::ywd_to_yo(year, week_number, weekday_number);
  // The last week of +999999 ends in year 1000000, which is beyond the range of
  // every date: its days that fall there are reported as a week out of range.
  // (Year -999999 begins on a Monday, so its week 1 never reaches back further.)
  if (!is_year_in_range(date_year)) return invalid_week(week_number, w_span, week_span);
  return Date{date_year, ordinal};
}

// calendar_date := month "-" day    (the month and the `-` already taken)
MacroResult<Date> parse_calendar_date(std::int32_t year, Span month_span, std::uint16_t month, Cursor& cursor) {
  auto day = consume_number<std::uint8_t>("day", cursor);
  if (!day) return std::move(day).error();
  const auto [day_span, day_number] = *day;

  if (month == 0 || month > 12) {
    return Error(InvalidComponent{"month", Text::decimal(month), month_span, month_span});
  }
  const auto month_number = static_cast<std::uint8_t>(month);
  if (day_number == 0 || day_number > calendar::days_in_year_month(year, month_number)) {
    return Error(InvalidComponent{"day", Text::decimal(day_number), day_span, day_span});
  }
  const auto [date_year, ordinal] = calendar::ymd_to_yo(year, month_number, day_number);
  return Date{date_year, ordinal};
}

// ordinal_date := ordinal    (already taken)
MacroResult<Date> check_ordinal_date(std::int32_t year, Span ordinal_span, std::uint16_t ordinal) {
  if (ordinal == 0 || ordinal > calendar::days_in_year(year)) {
    return Error(InvalidComponent{"ordinal", Text::decimal(ordinal), ordinal_span, ordinal_span});
  }
  return Date{year, ordinal};
}

// calendar_or_ordinal_date := calendar_date | ordinal_date    (both begin with a number)
MacroResult<Date> parse_calendar_or_ordinal_date(std::int32_t year, Cursor& cursor) {
  auto number = consume_number<std::uint16_t>("month or ordinal", cursor);
  if (!number) return std::move(number).error();
  const auto [number_span, value] = *number;
  if (consume_punct('-', cursor)) return parse_calendar_date(year, number_span, value, cursor);
  return check_ordinal_date(year, number_span, value);
}

}  // namespace

// date := year "-" ( week_date | calendar_or_ordinal_date )
MacroResult<Date> parse(Cursor& cursor) {
  auto year = parse_year(cursor);
  if (!year) return std::move(year).error();
  if (auto dash = consume_punct('-', cursor); !dash) return std::move(dash).error();
  if (MacroResult<Span> w = consume_any_ident({"W"}, cursor)) return parse_week_date(*year, *w, cursor);
  return parse_calendar_or_ordinal_date(*year, cursor);
}

void Date::append_to(proc_macro::TokenStream& stream) const {
  TokenStream call;
  append_call(call, {"zendal", "Date", "__from_ordinal_date_unchecked"}, to_token_tree(year), to_token_tree(ordinal));
  append_unsafe(stream, std::move(call));
}

}  // namespace zendal_macros::date
