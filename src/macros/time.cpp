#include "src/macros/time.hpp"

#include "proc_macro/optional.hpp"
#include "src/foundation/calendar.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/decimal_float.hpp"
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
  parts.minute_span = minute->first;
  parts.minute = minute->second;

  if (!consume_punct(':', cursor)) return parts;
  auto second = consume_number<double>("second", cursor);
  if (!second) return std::move(second).error();
  parts.second_span = second->first;
  parts.second = second->second;
  return parts;
}

// The hour on the 24-hour clock, wide enough that `255 pm` does not wrap.
// Only the hour 0 is rejected here; the range check follows.
MacroResult<std::uint16_t> to_24_hour(std::uint8_t hour, Span hour_span, Period period, Optional<Span> period_span) {
  if (period == Period::None) return std::uint16_t{hour};
  if (hour == 0) return Error(InvalidComponent{"hour", Text("0"), hour_span, period_span});
  if (hour == 12) return static_cast<std::uint16_t>(period == Period::Am ? 0 : 12);
  return static_cast<std::uint16_t>(period == Period::Pm ? hour + 12 : hour);
}

// The whole second and the fraction in nanoseconds, rounded half away from
// zero, of a second in [0, 60), which the caller has checked: both casts
// truncate a value in range, and subtracting the truncated part of a double
// is exact, so `scaled - nanosecond` is the fraction that decides the rounding.
// A fraction of 0.9999999995 or more would round to a whole second: it is kept
// at the last nanosecond of the written second instead, with no carry into the
// next one, since a carry could roll a valid `23:59:59.9999999999` past midnight.
std::pair<std::uint8_t, std::uint32_t> split_second(double second) {
  const auto whole = static_cast<std::uint8_t>(second);
  const double scaled = (second - whole) * calendar::nanoseconds_per_second_f64;  // [0, 1e9]
  auto nanosecond = static_cast<std::uint32_t>(scaled);
  if (scaled - nanosecond >= 0.5) ++nanosecond;
  if (nanosecond > max_nanosecond) nanosecond = max_nanosecond;
  return {whole, nanosecond};
}

}  // namespace

// period := "am" | "AM" | "pm" | "PM"
std::pair<Optional<Span>, Period> consume_period(Cursor& cursor) {
  if (MacroResult<Span> am = consume_any_ident({"am", "AM"}, cursor)) return {*am, Period::Am};
  if (MacroResult<Span> pm = consume_any_ident({"pm", "PM"}, cursor)) return {*pm, Period::Pm};
  return {none, Period::None};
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
    const auto [late_span, late_period] = consume_period(cursor);
    period_span = late_span;
    period = late_period;
  }

  auto converted_hour = to_24_hour(written_hour, hour_span, period, period_span);
  if (!converted_hour) return std::move(converted_hour).error();
  if (*converted_hour >= calendar::hours_per_day) {
    return Error(InvalidComponent{"hour", Text::decimal(*converted_hour), hour_span, period_span.value_or(hour_span)});
  }
  if (parts.minute >= calendar::minutes_per_hour) {
    return Error(InvalidComponent{"minute", Text::decimal(parts.minute), parts.minute_span, parts.minute_span});
  }
  // A literal that another macro built may carry a `-`; a negative second is
  // as much out of range as 60.
  if (!(parts.second >= 0.0 && parts.second < calendar::seconds_per_minute_f64)) {
    return Error(InvalidComponent{"second", decimal_float::shortest_text(parts.second), parts.second_span, parts.second_span});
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
