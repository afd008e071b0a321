// Format items: the meaning of a syntax tree. Component names, modifier keys
// and value words are known here, compared ASCII case-insensitively; each
// record keeps a modifier absent until the description writes it, and the
// defaults are applied only when a component is converted for emission.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "src/format_description/ast.hpp"
#include "src/format_description/mod.hpp"
#include "src/format_description/public/mod.hpp"
#include "src/to_tokens.hpp"

namespace zendal_macros::format_description::format_item {

namespace emitted = public_::modifier;

// Same length, and equal once `A`-`Z` are mapped onto `a`-`z`; every other
// byte, non-ASCII ones included, must be equal as it is.
bool eq_ignore_ascii_case(Bytes bytes, std::string_view word) noexcept;

// ---- Modifier values ------------------------------------------------------

enum class Padding : std::uint8_t { Space, Zero, None };
enum class HourBase : std::uint8_t { Twelve, TwentyFour };
enum class YearBase : std::uint8_t { Calendar, IsoWeek };
enum class YearRepr : std::uint8_t { Full, Century, LastTwo };
enum class YearRange : std::uint8_t { Standard, Extended };
enum class MonthRepr : std::uint8_t { Numerical, Long, Short };
enum class MonthCaseSensitive : std::uint8_t { False, True };
enum class PeriodCase : std::uint8_t { Lower, Upper };
enum class PeriodCaseSensitive : std::uint8_t { False, True };
enum class WeekdayRepr : std::uint8_t { Short, Long, Sunday, Monday };
enum class WeekdayOneIndexed : std::uint8_t { False, True };
enum class WeekdayCaseSensitive : std::uint8_t { False, True };
enum class WeekNumberRepr : std::uint8_t { Iso, Sunday, Monday };
enum class SubsecondDigits : std::uint8_t { One, Two, Three, Four, Five, Six, Seven, Eight, Nine, OneOrMore };
enum class SignBehavior : std::uint8_t { Automatic, Mandatory };
enum class UnixTimestampPrecision : std::uint8_t { Second, Millisecond, Microsecond, Nanosecond };

// For each value type: its words, one per member in declaration order; its
// default; and its emitted form, either the emitted enumeration member at the
// same position or a boolean that is true for `true_member`.
template <class T>
struct ModifierValue;

#define ZENDAL_BOOLEAN_VALUE(Type, first, second, default_, true_)                 \
  template <>                                                                       \
  struct ModifierValue<Type> {                                                      \
    static constexpr std::array<std::string_view, 2> words{first, second};          \
    static constexpr Type default_member = Type::default_;                          \
    static constexpr Type true_member = Type::true_;                                \
    using Emitted = bool;                                                           \
  }
ZENDAL_BOOLEAN_VALUE(HourBase, "12", "24", TwentyFour, Twelve);
ZENDAL_BOOLEAN_VALUE(YearBase, "calendar", "iso_week", Calendar, IsoWeek);
ZENDAL_BOOLEAN_VALUE(MonthCaseSensitive, "false", "true", True, True);
ZENDAL_BOOLEAN_VALUE(PeriodCase, "lower", "upper", Upper, Upper);
ZENDAL_BOOLEAN_VALUE(PeriodCaseSensitive, "false", "true", True, True);
ZENDAL_BOOLEAN_VALUE(WeekdayOneIndexed, "false", "true", True, True);
ZENDAL_BOOLEAN_VALUE(WeekdayCaseSensitive, "false", "true", True, True);
ZENDAL_BOOLEAN_VALUE(SignBehavior, "automatic", "mandatory", Automatic, Mandatory);
#undef ZENDAL_BOOLEAN_VALUE

template <>
struct ModifierValue<Padding> {
  static constexpr std::array<std::string_view, 3> words{"space", "zero", "none"};
  static constexpr Padding default_member = Padding::Zero;
  using Emitted = emitted::Padding;
};
template <>
struct ModifierValue<YearRepr> {
  static constexpr std::array<std::string_view, 3> words{"full", "century", "last_two"};
  static constexpr YearRepr default_member = YearRepr::Full;
  using Emitted = emitted::YearRepr;
};
template <>
struct ModifierValue<YearRange> {
  static constexpr std::array<std::string_view, 2> words{"standard", "extended"};
  static constexpr YearRange default_member = YearRange::Extended;
  using Emitted = emitted::YearRange;
};
template <>
struct ModifierValue<MonthRepr> {
  static constexpr std::array<std::string_view, 3> words{"numerical", "long", "short"};
  static constexpr MonthRepr default_member = MonthRepr::Numerical;
  using Emitted = emitted::MonthRepr;
};
template <>
struct ModifierValue<WeekdayRepr> {
  static constexpr std::array<std::string_view, 4> words{"short", "long", "sunday", "monday"};
  static constexpr WeekdayRepr default_member = WeekdayRepr::Long;
  using Emitted = emitted::WeekdayRepr;
};
template <>
struct ModifierValue<WeekNumberRepr> {
  static constexpr std::array<std::string_view, 3> words{"iso", "sunday", "monday"};
  static constexpr WeekNumberRepr default_member = WeekNumberRepr::Iso;
  using Emitted = emitted::WeekNumberRepr;
};
template <>
struct ModifierValue<SubsecondDigits> {
  static constexpr std::array<std::string_view, 10> words{"1", "2", "3", "4", "5", "6", "7", "8", "9", "1+"};
  static constexpr SubsecondDigits default_member = SubsecondDigits::OneOrMore;
  using Emitted = emitted::SubsecondDigits;
};
template <>
struct ModifierValue<UnixTimestampPrecision> {
  static constexpr std::array<std::string_view, 4> words{"second", "millisecond", "microsecond", "nanosecond"};
  static constexpr UnixTimestampPrecision default_member = UnixTimestampPrecision::Second;
  using Emitted = emitted::UnixTimestampPrecision;
};

// The first word that matches gives its member; none: "invalid modifier value".
template <class T>
StageResult<T> from_modifier_value(const Spanned<Bytes>& value) {
  constexpr auto& words = ModifierValue<T>::words;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (eq_ignore_ascii_case(value.value, words[i])) return static_cast<T>(i);
  }
  return value.span.error("invalid modifier value");
}

// The `count` of `ignore`: `+`? digit+, at most 65535 and not 0.
StageResult<NonZeroU16> parse_from_modifier_value(const Spanned<Bytes>& value);

// The emitted form of a field: the written member, else the type's default.
template <class T>
constexpr typename ModifierValue<T>::Emitted emitted_value(const std::optional<T>& field) noexcept {
  using Value = ModifierValue<T>;
  const T member = field.value_or(Value::default_member);
  if constexpr (std::is_same_v<typename Value::Emitted, bool>) {
    return member == Value::true_member;
  } else {
    static_assert(Value::words.size() == emitted::Enumeration<typename Value::Emitted>::members.size());
    return static_cast<typename Value::Emitted>(member);
  }
}

// ---- Components -----------------------------------------------------------
// Each record: its component name, its keys in comparison order, one field
// per key in the same order, and the emitted record with its fields in that
// order too.

struct Day {
  static constexpr std::string_view name = "day";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::Day;
};
struct End {
  static constexpr std::string_view name = "end";
  static constexpr std::array<std::string_view, 0> keys{};
  static constexpr auto fields(auto&) noexcept { return std::tie(); }
  using Emitted = emitted::End;
};
struct Hour {
  static constexpr std::string_view name = "hour";
  static constexpr std::array<std::string_view, 2> keys{"padding", "repr"};
  std::optional<Padding> padding;
  std::optional<HourBase> repr;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.repr); }
  using Emitted = emitted::Hour;
};
struct Ignore {
  static constexpr std::string_view name = "ignore";
  static constexpr std::array<std::string_view, 1> keys{"count"};
  static constexpr std::size_t required_key = 0;
  std::optional<NonZeroU16> count;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.count); }
  using Emitted = emitted::Ignore;
};
struct Minute {
  static constexpr std::string_view name = "minute";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::Minute;
};
struct Month {
  static constexpr std::string_view name = "month";
  static constexpr std::array<std::string_view, 3> keys{"padding", "repr", "case_sensitive"};
  std::optional<Padding> padding;
  std::optional<MonthRepr> repr;
  std::optional<MonthCaseSensitive> case_sensitive;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.repr, self.case_sensitive); }
  using Emitted = emitted::Month;
};
struct OffsetHour {
  static constexpr std::string_view name = "offset_hour";
  static constexpr std::array<std::string_view, 2> keys{"sign", "padding"};
  std::optional<SignBehavior> sign;
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.sign, self.padding); }
  using Emitted = emitted::OffsetHour;
};
struct OffsetMinute {
  static constexpr std::string_view name = "offset_minute";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::OffsetMinute;
};
struct OffsetSecond {
  static constexpr std::string_view name = "offset_second";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::OffsetSecond;
};
struct Ordinal {
  static constexpr std::string_view name = "ordinal";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::Ordinal;
};
struct Period {
  static constexpr std::string_view name = "period";
  static constexpr std::array<std::string_view, 2> keys{"case", "case_sensitive"};
  std::optional<PeriodCase> case_;
  std::optional<PeriodCaseSensitive> case_sensitive;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.case_, self.case_sensitive); }
  using Emitted = emitted::Period;
};
struct Second {
  static constexpr std::string_view name = "second";
  static constexpr std::array<std::string_view, 1> keys{"padding"};
  std::optional<Padding> padding;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  using Emitted = emitted::Second;
};
struct Subsecond {
  static constexpr std::string_view name = "subsecond";
  static constexpr std::array<std::string_view, 1> keys{"digits"};
  std::optional<SubsecondDigits> digits;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.digits); }
  using Emitted = emitted::Subsecond;
};
struct UnixTimestamp {
  static constexpr std::string_view name = "unix_timestamp";
  static constexpr std::array<std::string_view, 2> keys{"precision", "sign"};
  std::optional<UnixTimestampPrecision> precision;
  std::optional<SignBehavior> sign;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.precision, self.sign); }
  using Emitted = emitted::UnixTimestamp;
};
struct Weekday {
  static constexpr std::string_view name = "weekday";
  static constexpr std::array<std::string_view, 3> keys{"repr", "one_indexed", "case_sensitive"};
  std::optional<WeekdayRepr> repr;
  std::optional<WeekdayOneIndexed> one_indexed;
  std::optional<WeekdayCaseSensitive> case_sensitive;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.repr, self.one_indexed, self.case_sensitive); }
  using Emitted = emitted::Weekday;
};
struct WeekNumber {
  static constexpr std::string_view name = "week_number";
  static constexpr std::array<std::string_view, 2> keys{"padding", "repr"};
  std::optional<Padding> padding;
  std::optional<WeekNumberRepr> repr;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.repr); }
  using Emitted = emitted::WeekNumber;
};
struct Year {
  static constexpr std::string_view name = "year";
  static constexpr std::array<std::string_view, 5> keys{"padding", "repr", "range", "base", "sign"};
  std::optional<Padding> padding;
  std::optional<YearRepr> repr;
  std::optional<YearRange> range;
  std::optional<YearBase> base;
  std::optional<SignBehavior> sign;
  static constexpr auto fields(auto& self) noexcept {
    return std::tie(self.padding, self.repr, self.range, self.base, self.sign);
  }
  using Emitted = emitted::Year;
};

using Component = std::variant<Day, End, Hour, Ignore, Minute, Month, OffsetHour, OffsetMinute, OffsetSecond, Ordinal,
                               Period, Second, Subsecond, UnixTimestamp, Weekday, WeekNumber, Year>;

// The record of one component: the modifiers in written order, each key
// before its value, the last value of a repeated key winning; then the
// required key.
template <class R>
StageResult<R> with_modifiers(const std::vector<ast::Modifier>& modifiers, Span name_span);

StageResult<Component> component_from_ast(const Spanned<Bytes>& name, const std::vector<ast::Modifier>& modifiers);

// ---- Items ----------------------------------------------------------------

struct Item {
  // A view of the decoded description, which outlives every item.
  struct Literal {
    Bytes bytes;
  };
  struct Optional {
    std::vector<Item> items;
  };
  struct First {
    std::vector<std::vector<Item>> alternatives;
  };

  std::variant<Literal, Component, Optional, First> value;

  // The first failure in written order is the result.
  static StageResult<Item> from_ast(ast::Item item);
};

// The parser's sequence with each syntax-tree item resolved; errors pass
// through unchanged.
class Resolver {
 public:
  explicit Resolver(ast::Parser parser) noexcept : parser_(parser) {}
  std::optional<StageResult<Item>> next();

 private:
  ast::Parser parser_;
};

Resolver parse(ast::Parser parser);

// ---- Conversion for emission ----------------------------------------------

// Every field filled in, with its default where the description left it out.
template <class R>
constexpr typename R::Emitted to_emitted(const R& record) noexcept {
  typename R::Emitted result{};
  const auto from = R::fields(record);
  const auto to = R::Emitted::fields(result);
  static_assert(std::tuple_size_v<decltype(from)> == std::tuple_size_v<decltype(to)>);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::get<I>(to) = emitted_value(std::get<I>(from))), ...);
  }(std::make_index_sequence<std::tuple_size_v<decltype(from)>>{});
  return result;
}
emitted::Ignore to_emitted(const Ignore& record);

public_::component::Component to_emitted(const Component& component);
public_::OwnedFormatItem into_owned(Item item);
// A sequence of exactly one item is that item; any other is a Compound.
public_::OwnedFormatItem into_owned(std::vector<Item> items);

}  // namespace zendal_macros::format_description::format_item
