#include "src/macros/time.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>

#include "src/foundation/calendar.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::time {

namespace {

constexpr std::uint32_t max_nanosecond = 999'999'999;

// The numbers after the hour, each with the span of its literal. A part that
// is not written is 0 at the mixed-site span, which no check ever reports.
struct MinuteAndSecond {
  Span minute_span = Span::mixed_site();
  std::uint8_t minute = 0;
  Span second_span = Span::mixed_site();
  double second = 0.0;
};

// minute_and_second := ":" minute (":" second)?
MacroResult<MinuteAndSecond> parse_minute_and_second(Cursor& cursor) {
  if (auto colon = consume_punct(':', cursor); !colon) return std::move(colon).error();
  auto minute = consume_number<std::uint8_t>("minute", cursor);
  if (!minute) return std::move(minute).error();
  MinuteAndSecond parts;
  std::tie(parts.minute_span, parts.minute) = *minute;

  if (!consume_punct(':', cursor)) return parts;
  auto second = consume_number<double>("second", cursor);
  if (!second) return std::move(second).error();
  std::tie(parts.second_span, parts.second) = *second;
  return parts;
}

// The hour on the 24-hour clock, wide enough that `255 pm` does not wrap.
// Only the hour 0 is rejected here; the range check follows.
MacroResult<std::uint16_t> to_24_hour(std::uint8_t hour, Span hour_span, Period period, std::optional<Span> period_span) {
  if (period == Period::None) return std::uint16_t{hour};
  if (hour == 0) return Error(InvalidComponent{"hour", "0", hour_span, period_span});
  if (hour == 12) return static_cast<std::uint16_t>(period == Period::Am ? 0 : 12);
  return static_cast<std::uint16_t>(period == Period::Pm ? hour + 12 : hour);
}

// The shortest decimal that reads back as `value`, in positional notation:
// its shortest digits, then zeros (`45053761388739350000`, not the binary
// value's exact `45053761388739346432`), without a `.` for a whole number:
// `60`, `60.5`, `inf`.
std::string float_text(double value) {
  char scientific[32];  // `-d.ddddddddddddddddde-308` at most
  const auto [end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  if (ec != std::errc()) unreachable("a double did not fit its buffer");
  std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  if (!std::isfinite(value)) return std::string(text);

  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  std::string_view exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // The digits are d.ddd × 10^exponent: the point goes after `point` of them.
  const int point = exponent + 1;
  const auto digit_count = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= digit_count) {
    out += digits;
    out.append(static_cast<std::size_t>(point - digit_count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

// A conversion from a float to an integer that stays within the integer's bounds.
template <class Int>
Int saturating_cast(double value) {
  constexpr auto min = std::numeric_limits<Int>::min();
  constexpr auto max = std::numeric_limits<Int>::max();
  if (!(value > min)) return min;  // NaN included
  if (!(value < max)) return max;
  return static_cast<Int>(value);
}

// The whole second and the fraction in nanoseconds, rounded half away from zero.
// A fraction of 0.9999999995 or more would round to a whole second: it is kept
// at the last nanosecond of the written second instead, with no carry into the
// next one, since a carry could roll a valid `23:59:59.9999999999` past midnight.
std::pair<std::uint8_t, std::uint32_t> split_second(double second) {
  const double whole = std::trunc(second);
  const double nanoseconds = std::round((second - whole) * calendar::nanoseconds_per_second_f64);
  const auto nanosecond = std::min(saturating_cast<std::uint32_t>(nanoseconds), max_nanosecond);
  return {saturating_cast<std::uint8_t>(whole), nanosecond};
}

}  // namespace

// period := "am" | "AM" | "pm" | "PM"
std::pair<std::optional<Span>, Period> consume_period(Cursor& cursor) {
  if (MacroResult<Span> am = consume_any_ident({"am", "AM"}, cursor)) return {*am, Period::Am};
  if (MacroResult<Span> pm = consume_any_ident({"pm", "PM"}, cursor)) return {*pm, Period::Pm};
  return {std::nullopt, Period::None};
}

// time := hour period | hour minute_and_second period?
MacroResult<Time> parse(Cursor& cursor) {
  auto hour = consume_number<std::uint8_t>("hour", cursor);
  if (!hour) return std::move(hour).error();
  const auto [hour_span, written_hour] = *hour;

  auto [period_span, period] = consume_period(cursor);
  MinuteAndSecond parts;
  if (period == Period::None) {
    auto minute_and_second = parse_minute_and_second(cursor);
    if (!minute_and_second) return std::move(minute_and_second).error();
    parts = *minute_and_second;
    std::tie(period_span, period) = consume_period(cursor);
  }

  auto converted_hour = to_24_hour(written_hour, hour_span, period, period_span);
  if (!converted_hour) return std::move(converted_hour).error();
  if (*converted_hour >= calendar::hours_per_day) {
    return Error(InvalidComponent{"hour", std::to_string(*converted_hour), hour_span, period_span.value_or(hour_span)});
  }
  if (parts.minute >= calendar::minutes_per_hour) {
    return Error(InvalidComponent{"minute", std::to_string(parts.minute), parts.minute_span, parts.minute_span});
  }
  // A literal that another macro built may carry a `-`; a negative second is
  // as much out of range as 60.
  if (!(parts.second >= 0.0 && parts.second < calendar::seconds_per_minute_f64)) {
    return Error(InvalidComponent{"second", float_text(parts.second), parts.second_span, parts.second_span});
  }

  const auto [second, nanosecond] = split_second(parts.second);
  return Time{static_cast<std::uint8_t>(*converted_hour), parts.minute, second, nanosecond};
}

void Time::append_to(proc_macro::TokenStream& stream) const {
  TokenStream call;
  append_call(call, {"zendal", "Time", "__from_hms_nanos_unchecked"}, to_token_tree(hour), to_token_tree(minute),
              to_token_tree(second), to_token_tree(nanosecond));
  append_unsafe(stream, std::move(call));
}

}  // namespace zendal_macros::time
