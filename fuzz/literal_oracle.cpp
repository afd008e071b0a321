#include "fuzz/literal_oracle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/check.hpp"
#include "proc_macro/tree_walk.hpp"
#include "source/printer.hpp"

namespace zendal_fuzz {

namespace {

using proc_macro::Delimiter;
using proc_macro::Group;
using proc_macro::Literal;
using proc_macro::Span;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

// --- the calendar ------------------------------------------------------------------

bool is_leap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int64_t year_length(std::int64_t year) { return is_leap(year) ? 366 : 365; }

std::int64_t month_length(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return lengths[month - 1] + (month == 2 && is_leap(year) ? 1 : 0);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The Gregorian calendar repeats every 400 years, 146097 days, a whole number
// of weeks. Days from the start of a cycle to the start of each of its years.
constexpr std::int64_t cycle_years = 400;
constexpr std::int64_t cycle_days = 146'097;
const std::array<std::int64_t, cycle_years + 1>& days_before_year_of_cycle() {
  static const auto table = [] {
    std::array<std::int64_t, cycle_years + 1> days{};
    for (std::int64_t year = 0; year < cycle_years; ++year) days[year + 1] = days[year] + year_length(year);
    return days;
  }();
  return table;
}

// Days since 1 January of the year 0, a Saturday.
std::int64_t day_number(std::int64_t year, std::int64_t ordinal) {
  const std::int64_t cycle = floor_div(year, cycle_years);
  return cycle * cycle_days + days_before_year_of_cycle()[year - cycle * cycle_years] + ordinal - 1;
}

std::pair<std::int64_t, std::int64_t> year_and_ordinal(std::int64_t day) {
  const std::int64_t cycle = floor_div(day, cycle_days);
  const std::int64_t in_cycle = day - cycle * cycle_days;
  const auto& before = days_before_year_of_cycle();
  const auto year = std::upper_bound(before.begin(), before.end(), in_cycle) - before.begin() - 1;
  return {cycle * cycle_years + year, in_cycle - before[year] + 1};
}

// Monday = 1 to Sunday = 7.
std::int64_t weekday(std::int64_t day) { return (day % 7 + 7 + 5) % 7 + 1; }

// An ISO week date: the week-based year and week are those of the week's
// Thursday.
struct WeekDate {
  std::int64_t year, week, weekday;
  friend bool operator==(const WeekDate&, const WeekDate&) = default;
};
WeekDate week_date_of(std::int64_t day) {
  const std::int64_t thursday = day - weekday(day) + 4;
  const auto [year, ordinal] = year_and_ordinal(thursday);
  return {year, (ordinal - 1) / 7 + 1, weekday(day)};
}

// 28 December always lies in the last week of its year.
std::int64_t weeks_in(std::int64_t year) { return week_date_of(day_number(year, year_length(year) - 3)).week; }

// The day of a valid week date: a week starts at most three days away from
// where counting weeks from 1 January would put it.
std::int64_t day_of(WeekDate date) {
  const std::int64_t guess = day_number(date.year, 1) + 7 * (date.week - 1) + date.weekday - 1;
  for (std::int64_t day = guess - 3; day <= guess + 3; ++day) {
    if (week_date_of(day) == date) return day;
  }
  fail("oracle: no day has the week date " + std::to_string(date.year) + "-W" + std::to_string(date.week));
}

// --- numbers as written ---------------------------------------------------------------

// A number exactly as its digits say: digits × 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  std::int64_t exponent = 0;
};

std::size_t read_digits(std::string_view text, std::size_t& i, std::string& out) {
  const std::size_t start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') out += text[i++];
  return i - start;
}

// The literal's text without `_`: sign? digits, and for a float also
// (`.` digits)? and (e sign? digits)?, at least one digit before the exponent.
// An integer takes `-` only when `minus`.
std::optional<Decimal> read_decimal(std::string_view written, bool is_float, bool minus) {
  std::string text;
  std::copy_if(written.begin(), written.end(), std::back_inserter(text), [](char c) { return c != '_'; });
  Decimal value;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || ((minus || is_float) && text[i] == '-'))) value.negative = text[i++] == '-';
  std::string mantissa;
  std::size_t count = read_digits(text, i, mantissa);
  std::int64_t fraction_digits = 0;
  if (is_float && i < text.size() && text[i] == '.') {
    ++i;
    fraction_digits = static_cast<std::int64_t>(read_digits(text, i, mantissa));
    count += static_cast<std::size_t>(fraction_digits);
  }
  if (count == 0) return std::nullopt;
  std::int64_t exponent = 0;
  if (is_float && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative_exponent = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::string digits;
    if (read_digits(text, i, digits) == 0) return std::nullopt;
    for (char d : digits) exponent = std::min<std::int64_t>(exponent * 10 + (d - '0'), 1'000'000'000'000);
    if (negative_exponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;
  const std::size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return value;
  const std::size_t last = mantissa.find_last_not_of('0');
  value.digits = mantissa.substr(first, last + 1 - first);
  value.exponent = exponent - fraction_digits + static_cast<std::int64_t>(mantissa.size() - 1 - last);
  return value;
}

// How a number is read: its name, whether it is a float, and an integer's range.
struct NumberKind {
  bool is_float;
  std::int64_t min, max;
};
constexpr NumberKind i8{false, -128, 127};
constexpr NumberKind u8{false, 0, 255};
constexpr NumberKind u16{false, 0, 65'535};
constexpr NumberKind i32{false, -2'147'483'648, 2'147'483'647};
constexpr NumberKind f64{true, 0, 0};

// An integer's value, or nothing when it has more digits than any kind holds.
std::optional<std::int64_t> integer_value(const Decimal& value) {
  if (value.digits.size() + static_cast<std::size_t>(value.exponent) > 18) return std::nullopt;
  std::int64_t out = 0;
  for (char d : value.digits) out = out * 10 + (d - '0');
  for (std::int64_t i = 0; i < value.exponent; ++i) out *= 10;
  return value.negative ? -out : out;
}

// --- the float a second is read as --------------------------------------------------

// The text of `written` that strtod reads: without `_`. The process runs in
// the "C" locale, so `.` is the decimal point.
double to_double(std::string_view written) {
  std::string text;
  std::copy_if(written.begin(), written.end(), std::back_inserter(text), [](char c) { return c != '_'; });
  return std::strtod(text.c_str(), nullptr);
}

// The shortest decimal that reads back as `value`, without exponent and
// without `.` when whole: the fewest significant digits for which printf's
// correctly rounded `%e` reads back the same.
std::string shortest_text(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  int precision = 1;
  for (; precision < 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
  const std::string_view text(buffer);
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const int exponent = std::atoi(buffer + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = value < 0 || std::signbit(value) ? "-" : "";
  if (digits == "0") return out + "0";
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (static_cast<std::size_t>(point) >= digits.size()) return out + digits + std::string(point - digits.size(), '0');
  return out + digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

struct Second {
  std::int64_t whole, nanosecond;
};
constexpr std::int64_t last_nanosecond = 999'999'999;

// The second and its nanoseconds as the double gives them: the fraction
// times 10^9, rounded half away from zero, no further than the written second.
Second second_from_double(double value) {
  const double whole = std::trunc(value);
  const double nanoseconds = std::round((value - whole) * 1e9);
  return {static_cast<std::int64_t>(whole), std::min(static_cast<std::int64_t>(nanoseconds), last_nanosecond)};
}

// The second as its digits give it (the caller has the double within
// 0 <= second < 60), unless the digits lie so close to a rounding boundary
// that the double decides.
Second split_second(const Decimal& value, double as_double) {
  const Second from_double = second_from_double(as_double);
  if (value.negative && !value.digits.empty()) return from_double;  // below zero, read as -0.0
  // The digits before and after the decimal point.
  const std::int64_t whole_digits = static_cast<std::int64_t>(value.digits.size()) + value.exponent;
  std::string whole_text = "0", fraction;
  if (whole_digits <= 0) {
    fraction = std::string(static_cast<std::size_t>(-whole_digits), '0') + value.digits;
  } else if (whole_digits >= static_cast<std::int64_t>(value.digits.size())) {
    whole_text = value.digits + std::string(static_cast<std::size_t>(value.exponent), '0');
  } else {
    whole_text = value.digits.substr(0, static_cast<std::size_t>(whole_digits));
    fraction = value.digits.substr(static_cast<std::size_t>(whole_digits));
  }
  if (whole_text.size() > 2 || std::stoll(whole_text) != from_double.whole) return from_double;  // next to a whole second
  fraction.resize(std::max<std::size_t>(fraction.size(), 13), '0');
  const std::string_view beyond = std::string_view(fraction).substr(9, 4);  // the fraction of a nanosecond
  if (beyond == "4999" || beyond == "5000") return from_double;             // next to half a nanosecond
  const std::int64_t nanosecond = std::stoll(fraction.substr(0, 9)) + (beyond[0] >= '5' ? 1 : 0);
  return {from_double.whole, std::min(nanosecond, last_nanosecond)};
}

// --- reading the tokens -----------------------------------------------------------------

// Why the input is rejected, and where.
struct Failure {
  std::string message;
  Span start, end;
};

std::string text_of(const TokenTree& tree) {
  const Group* group = tree.as_group();
  if (group != nullptr && group->source_text() != nullptr) return std::string(*group->source_text());
  return source::to_string(tree);
}

Failure unexpected(const TokenTree& tree) { return {"unexpected token: " + text_of(tree), tree.span(), tree.span()}; }
Failure end_of_input() { return {"unexpected end of input", Span::mixed_site(), Span::mixed_site()}; }
Failure invalid(std::string_view component, std::string_view value, Span start, Span end) {
  return {"invalid component: " + std::string(component) + " was " + std::string(value), start, end};
}

struct Number {
  Span span;
  std::string text;
  Decimal value;
  std::int64_t integer() const { return *integer_value(value); }
};

// The input's trees as the macros read them, invisible groups by their
// contents. A rejection is thrown as a Failure, so that each rule below reads
// as the grammar does.
class Tokens {
 public:
  explicit Tokens(const TokenStream& input) {
    proc_macro::TreeWalk walk(input.trees());
    while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
      if (step->end) continue;
      const Group* group = step->tree->as_group();
      if (group != nullptr && group->delimiter() == Delimiter::None) {
        walk.enter();
      } else {
        trees_.push_back(step->tree);
      }
    }
  }

  const TokenTree* peek() const { return next_ < trees_.size() ? trees_[next_] : nullptr; }
  const TokenTree* take() { return next_ < trees_.size() ? trees_[next_++] : nullptr; }

  // Takes `c` if it comes next.
  std::optional<Span> take_punct(char c) {
    const TokenTree* tree = peek();
    if (tree == nullptr || tree->as_punct() == nullptr || tree->as_punct()->as_char() != c) return std::nullopt;
    ++next_;
    return tree->span();
  }
  void punct(char c) {
    if (peek() == nullptr) throw end_of_input();
    if (!take_punct(c)) throw unexpected(*peek());
  }
  // Takes an identifier that is one of `words` if it comes next.
  std::optional<Span> take_ident(std::initializer_list<std::string_view> words) {
    const TokenTree* tree = peek();
    if (tree == nullptr || tree->as_ident() == nullptr) return std::nullopt;
    if (std::find(words.begin(), words.end(), tree->as_ident()->to_string()) == words.end()) return std::nullopt;
    ++next_;
    return tree->span();
  }

  Number number(std::string_view component, NumberKind kind) {
    const TokenTree* tree = take();
    if (tree == nullptr) throw end_of_input();
    const Literal* literal = tree->as_literal();
    if (literal == nullptr) throw unexpected(*tree);
    const std::string_view text = literal->to_string();
    const std::optional<Decimal> value = read_decimal(text, kind.is_float, kind.min < 0);
    std::optional<std::int64_t> integer = value && !kind.is_float ? integer_value(*value) : std::nullopt;
    if (!value || (!kind.is_float && (!integer || *integer < kind.min || *integer > kind.max))) {
      throw invalid(component, text, literal->span(), literal->span());
    }
    return {literal->span(), std::string(text), *value};
  }

 private:
  std::vector<const TokenTree*> trees_;
  std::size_t next_ = 0;
};

// --- the grammars -------------------------------------------------------------------------

constexpr std::int64_t max_year = 999'999;

struct Date {
  std::int64_t year, ordinal;
};

// `W` week `-` weekday, after the year and `-`.
Date week_date(Tokens& in, std::int64_t year, Span w) {
  const Number week = in.number("week", u8);
  in.punct('-');
  const Number day = in.number("day", u8);
  if (week.integer() < 1 || week.integer() > weeks_in(year)) throw invalid("week", std::to_string(week.integer()), w, week.span);
  if (day.integer() < 1 || day.integer() > 7) throw invalid("day", std::to_string(day.integer()), day.span, day.span);
  const auto [in_year, ordinal] = year_and_ordinal(day_of({year, week.integer(), day.integer()}));
  // The last week of +999999 ends in a year no date may have.
  if (std::abs(in_year) > max_year) throw invalid("week", std::to_string(week.integer()), w, week.span);
  return {in_year, ordinal};
}

// month `-` day, after the year, `-`, the month and `-`.
Date calendar_date(Tokens& in, std::int64_t year, const Number& month) {
  const Number day = in.number("day", u8);
  const std::int64_t m = month.integer(), d = day.integer();
  if (m < 1 || m > 12) throw invalid("month", std::to_string(m), month.span, month.span);
  if (d < 1 || d > month_length(year, m)) throw invalid("day", std::to_string(d), day.span, day.span);
  std::int64_t ordinal = d;
  for (std::int64_t earlier = 1; earlier < m; ++earlier) ordinal += month_length(year, earlier);
  return {year, ordinal};
}

// sign? year `-` (`W` week `-` weekday | month `-` day | ordinal)
Date date(Tokens& in) {
  std::optional<Span> sign = in.take_punct('-');
  const std::int64_t factor = sign ? -1 : 1;
  if (!sign) sign = in.take_punct('+');
  const Number number = in.number("year", i32);
  const std::int64_t year = factor * number.integer();
  if (std::abs(year) > max_year) throw invalid("year", std::to_string(year), sign.value_or(number.span), number.span);
  if (!sign && std::abs(year) > 9999) {
    throw Failure{"years with more than four digits must have an explicit sign", number.span, number.span};
  }
  in.punct('-');
  if (const std::optional<Span> w = in.take_ident({"W"})) return week_date(in, year, *w);
  const Number first = in.number("month or ordinal", u16);
  if (in.take_punct('-')) return calendar_date(in, year, first);
  if (first.integer() < 1 || first.integer() > year_length(year)) {
    throw invalid("ordinal", std::to_string(first.integer()), first.span, first.span);
  }
  return {year, first.integer()};
}

struct Time {
  std::int64_t hour, minute, second, nanosecond;
};

struct Period {
  bool pm;
  Span span;
};
std::optional<Period> period(Tokens& in) {
  if (const std::optional<Span> am = in.take_ident({"am", "AM"})) return Period{false, *am};
  if (const std::optional<Span> pm = in.take_ident({"pm", "PM"})) return Period{true, *pm};
  return std::nullopt;
}

// hour period | hour `:` minute (`:` second)? period?
Time time(Tokens& in) {
  const Number hour = in.number("hour", u8);
  std::optional<Period> twelve_hour = period(in);
  std::optional<Number> minute, second;
  if (!twelve_hour) {
    in.punct(':');
    minute = in.number("minute", u8);
    if (in.take_punct(':')) second = in.number("second", f64);
    twelve_hour = period(in);
  }
  std::int64_t h = hour.integer();
  if (twelve_hour) {
    if (h == 0) throw invalid("hour", "0", hour.span, twelve_hour->span);
    if (h == 12) h = 0;
    if (twelve_hour->pm) h += 12;
  }
  if (h >= 24) throw invalid("hour", std::to_string(h), hour.span, twelve_hour ? twelve_hour->span : hour.span);
  const std::int64_t m = minute ? minute->integer() : 0;
  if (m >= 60) throw invalid("minute", std::to_string(m), minute->span, minute->span);
  if (!second) return {h, m, 0, 0};
  const double as_double = to_double(second->text);
  if (!(as_double >= 0 && as_double < 60)) throw invalid("second", shortest_text(as_double), second->span, second->span);
  const Second s = split_second(second->value, as_double);
  return {h, m, s.whole, s.nanosecond};
}

struct Offset {
  std::int64_t hours, minutes, seconds;
};

// `UTC` | `utc` | sign hour (`:` minute (`:` second)?)?
Offset offset(Tokens& in) {
  if (in.take_ident({"UTC", "utc"})) return {0, 0, 0};
  std::int64_t sign = 1;
  if (in.take_punct('-')) {
    sign = -1;
  } else if (!in.take_punct('+')) {
    if (const TokenTree* found = in.take()) throw unexpected(*found);
    throw Failure{"missing component: sign", Span::mixed_site(), Span::mixed_site()};
  }
  std::vector<std::pair<std::string_view, Number>> fields;
  fields.emplace_back("hour", in.number("hour", i8));
  if (in.take_punct(':')) {
    fields.emplace_back("minute", in.number("minute", i8));
    if (in.take_punct(':')) fields.emplace_back("second", in.number("second", i8));
  }
  std::int64_t values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, number] = fields[i];
    const std::int64_t value = number.integer();
    if (value < 0 || value > (i == 0 ? 25 : 59)) throw invalid(name, std::to_string(value), number.span, number.span);
    values[i] = sign * value;
  }
  return {values[0], values[1], values[2]};
}

// --- what the macros emit -----------------------------------------------------------

std::string call(std::string_view path, std::initializer_list<std::int64_t> arguments) {
  std::string out = std::string(path) + "(";
  for (std::int64_t argument : arguments) out += (out.back() == '(' ? "" : ", ") + std::to_string(argument);
  return out + ")";
}
std::string emitted(Date d) { return call("zendal::Date::__from_ordinal_date_unchecked", {d.year, d.ordinal}); }
std::string emitted(Time t) {
  return call("zendal::Time::__from_hms_nanos_unchecked", {t.hour, t.minute, t.second, t.nanosecond});
}
std::string emitted(Offset o) { return call("zendal::UtcOffset::__from_hms_unchecked", {o.hours, o.minutes, o.seconds}); }

void no_token_left(const Tokens& in) {
  if (const TokenTree* left = in.peek()) throw unexpected(*left);
}

// The calls the macro must emit, as `describe` writes them.
std::string expected_calls(std::string_view macro, Tokens& in) {
  std::string out;
  if (macro == "date") {
    out = emitted(date(in));
  } else if (macro == "time") {
    out = emitted(time(in));
  } else if (macro == "offset") {
    out = emitted(offset(in));
  } else if (macro == "utc_datetime") {
    const Date d = date(in);
    out = "zendal::UtcDateTime::new(...) " + emitted(d) + " " + emitted(time(in));
  } else if (macro == "datetime") {
    const Date d = date(in);
    const Time t = time(in);
    out = "zendal::PrimitiveDateTime::new(...) " + emitted(d) + " " + emitted(t);
    if (in.peek() != nullptr) out += " assume_offset(...) " + emitted(offset(in));
  } else {
    fail("oracle: not a literal macro", macro);
  }
  no_token_left(in);
  return out;
}

// Where a diagnostic at `span` points: a token of the input, or the
// invocation, which both the call site and the mixed site stand for.
Span place(Span span) { return span.is_backend() ? span.location() : Span::mixed_site(); }

std::string show(Span span) {
  if (span.location() == Span::mixed_site()) return "the invocation";
  return span.is_backend() ? "#" + std::to_string(span.index()) : "the call site";
}
std::string show(const Failure& failure) {
  return "error \"" + failure.message + "\" from " + show(failure.start) + " to " + show(failure.end);
}

}  // namespace

void check_literal_oracle(std::string_view macro, const TokenStream& input, const TokenStream& expansion) {
  std::optional<std::string> value;
  std::optional<Failure> failure;
  Tokens in(input);
  try {
    value = expected_calls(macro, in);
  } catch (Failure& f) {
    failure = std::move(f);
  }
  const std::optional<CompileError> error = compile_error(expansion);
  const std::string got = error ? show(Failure{error->message, error->start, error->end}) : describe(calls(expansion));
  auto differ = [&](std::string_view what) {
    fail(what, std::string(macro) + "!(" + source::to_string(input) + ")\nexpected: " + (value ? *value : show(*failure)) +
                   "\ngot:      " + got);
  };
  if (value && error) differ("a valid input rejected");
  if (failure && !error) differ("an invalid input accepted");
  if (value && got != *value) differ("another value");
  if (failure && error->message != failure->message) differ("another message");
  if (failure && (place(error->start) != place(failure->start) || place(error->end) != place(failure->end))) {
    differ("an error at other tokens");
  }
}

}  // namespace zendal_fuzz
