// The modifier records and enumerations of the emitted table, as the runtime
// library's `format_description::modifier` module names them.
//
// A record is emitted as one token tree: `«R :: default ( )»` (a group without
// delimiters) when every field has its default, else a block that starts from
// the default and assigns each field that differs:
//   { let mut value = R :: default ( ) ; value . f = V ; ... value }
// `Ignore` has no default and is always `{ Ignore :: count ( n ) }`.
// The member initializers below are the defaults of the runtime's `default()`.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "src/to_tokens.hpp"

namespace zendal_macros::format_description::public_::modifier {

// An enumerator's numeric value is the index of its name in Enumeration<E>::members, here and for
// the enumerations below. Adding or reordering enumerators means changing that array in the same
// way; the compiler does not compare the two, and a mismatch would emit another member's name.
enum class Padding : std::uint8_t { Space, Zero, None };
enum class YearRepr : std::uint8_t { Full, Century, LastTwo };
enum class YearRange : std::uint8_t { Standard, Extended };
enum class MonthRepr : std::uint8_t { Numerical, Long, Short };
enum class WeekdayRepr : std::uint8_t { Short, Long, Sunday, Monday };
enum class WeekNumberRepr : std::uint8_t { Iso, Sunday, Monday };
// The values start at 0, so Three is 2, and OneOrMore, at 9, takes the tenth name.
enum class SubsecondDigits : std::uint8_t { One, Two, Three, Four, Five, Six, Seven, Eight, Nine, OneOrMore };
enum class UnixTimestampPrecision : std::uint8_t { Second, Millisecond, Microsecond, Nanosecond };

// An emitted enumeration's name and its members' names, in declaration order.
template <class E>
struct Enumeration;
// These strings become tokens of the emitted code, so they must be spelled as the runtime library
// spells them. Padding::Zero has value 1 and picks members[1], giving `Padding :: Zero`.
template <>
struct Enumeration<Padding> {
  static constexpr std::string_view name = "Padding";
  static constexpr std::array<std::string_view, 3> members{"Space", "Zero", "None"};
};
template <>
struct Enumeration<YearRepr> {
  static constexpr std::string_view name = "YearRepr";
  static constexpr std::array<std::string_view, 3> members{"Full", "Century", "LastTwo"};
};
template <>
struct Enumeration<YearRange> {
  static constexpr std::string_view name = "YearRange";
  static constexpr std::array<std::string_view, 2> members{"Standard", "Extended"};
};
template <>
struct Enumeration<MonthRepr> {
  static constexpr std::string_view name = "MonthRepr";
  static constexpr std::array<std::string_view, 3> members{"Numerical", "Long", "Short"};
};
template <>
struct Enumeration<WeekdayRepr> {
  static constexpr std::string_view name = "WeekdayRepr";
  static constexpr std::array<std::string_view, 4> members{"Short", "Long", "Sunday", "Monday"};
};
template <>
struct Enumeration<WeekNumberRepr> {
  static constexpr std::string_view name = "WeekNumberRepr";
  static constexpr std::array<std::string_view, 3> members{"Iso", "Sunday", "Monday"};
};
template <>
struct Enumeration<SubsecondDigits> {
  static constexpr std::string_view name = "SubsecondDigits";
  // The array size is written by hand. A missing name would still compile and leave an empty
  // string at the end, so the size and the list have to grow together with the enumeration.
  static constexpr std::array<std::string_view, 10> members{"One",   "Two",   "Three", "Four", "Five",
                                                             "Six",   "Seven", "Eight", "Nine", "OneOrMore"};
};
template <>
struct Enumeration<UnixTimestampPrecision> {
  static constexpr std::string_view name = "UnixTimestampPrecision";
  static constexpr std::array<std::string_view, 4> members{"Second", "Millisecond", "Microsecond", "Nanosecond"};
};

// Holds for a type once Enumeration is specialized for it. The primary template is declared
// without a body, so for any other type, bool included, the expression is ill-formed and the
// constraint is simply false.
template <class E>
concept EmittedEnumeration = requires { Enumeration<E>::members; };

// `Enumeration :: Member`, three tokens.
void append_value(TokenStream& stream, bool value);
void append_enumeration_member(TokenStream& stream, std::string_view enumeration, std::string_view member);
// The index is not checked: an enumerator without an entry in `members` would read past the end of
// the array.
template <EmittedEnumeration E>
void append_value(TokenStream& stream, E value) {
  append_enumeration_member(stream, Enumeration<E>::name, Enumeration<E>::members[static_cast<std::size_t>(value)]);
}

// One `value . field = V ;` of the emitted block. The field name is a view, which Record fills
// from the static `field_names`, while the value's tokens are owned.
struct FieldAssignment {
  std::string_view field;
  TokenStream value;
};
// The default form when `assignments` is empty, else the block that assigns them.
TokenTree record_tree(std::string_view record, std::vector<FieldAssignment> assignments);

// What every record but Ignore shares: its one token tree, compared field by
// field with the default.
template <class R>
struct Record {
  // Compares the record with a default-constructed one, collects an assignment for each listed
  // field that differs, and leaves the choice between the short form and the block to record_tree.
  TokenTree into_token_tree() const {
    // Valid only because each record derives from Record of itself; naming another record as the
    // argument would make this cast undefined behaviour.
    const R& record = static_cast<const R&>(*this);
    // Built from the member initializers. A field equal to its initializer is left out of the
    // output and gets the runtime's default instead, so an initializer that differed from the
    // runtime would silently change the emitted meaning.
    const R defaults{};
    std::vector<FieldAssignment> assignments;
    // Tuples of references into `record` and `defaults`, not copies; both objects live until the
    // comparison is finished.
    const auto values = R::fields(record);
    const auto default_values = R::fields(defaults);
    // std::get needs a constant index, hence the index pack. The comma fold runs from left to
    // right, so assignments come out in `field_names` order, and for a record without fields it
    // expands to nothing.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            // Returns from the inner lambda only, so the fold goes on with the next field.
            if (std::get<I>(values) == std::get<I>(default_values)) return;
            TokenStream value;
            // Overload resolution picks the emitter by field type: bool takes the plain function,
            // and a scoped enumeration, which does not convert to bool, takes the constrained
            // template.
            append_value(value, std::get<I>(values));
            // The name is paired with the value by position alone, so `field_names` and `fields`
            // must list the members in the same order.
            assignments.push_back({R::field_names[I], std::move(value)});
          }(),
          ...);
    }(std::make_index_sequence<R::field_names.size()>{});
    return record_tree(R::name, std::move(assignments));
  }
  void append_to(TokenStream& stream) const { stream.push(into_token_tree()); }
  // The base has no data and compares equal every time, but it must be comparable: a defaulted
  // operator== in a derived record also compares its base, and would be deleted without this one.
  friend constexpr bool operator==(const Record&, const Record&) noexcept = default;
};

struct Day : Record<Day> {
  static constexpr std::string_view name = "Day";
  // The length of this array sets how many fields are compared. A member missing here would never
  // be emitted, while a name without a matching element in `fields` fails to compile.
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  // The `auto&` parameter deduces const for a const record, so one function serves both; the
  // returned tuple refers into `self` and must not outlive it.
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const Day&, const Day&) noexcept = default;
};

// With repr Short and the other fields at their defaults, this emits `{ let mut value = Month ::
// default ( ) ; value . repr = MonthRepr :: Short ; value }`.
struct Month : Record<Month> {
  static constexpr std::string_view name = "Month";
  static constexpr std::array<std::string_view, 3> field_names{"padding", "repr", "case_sensitive"};
  Padding padding = Padding::Zero;
  MonthRepr repr = MonthRepr::Numerical;
  bool case_sensitive = true;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.repr, self.case_sensitive); }
  friend constexpr bool operator==(const Month&, const Month&) noexcept = default;
};

struct Ordinal : Record<Ordinal> {
  static constexpr std::string_view name = "Ordinal";
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const Ordinal&, const Ordinal&) noexcept = default;
};

struct Weekday : Record<Weekday> {
  static constexpr std::string_view name = "Weekday";
  static constexpr std::array<std::string_view, 3> field_names{"repr", "one_indexed", "case_sensitive"};
  // The default is not the zero enumerator, so a Weekday with repr Short does emit an assignment,
  // while Long emits none.
  WeekdayRepr repr = WeekdayRepr::Long;
  bool one_indexed = true;
  bool case_sensitive = true;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.repr, self.one_indexed, self.case_sensitive); }
  friend constexpr bool operator==(const Weekday&, const Weekday&) noexcept = default;
};

struct WeekNumber : Record<WeekNumber> {
  static constexpr std::string_view name = "WeekNumber";
  static constexpr std::array<std::string_view, 2> field_names{"padding", "repr"};
  Padding padding = Padding::Zero;
  WeekNumberRepr repr = WeekNumberRepr::Iso;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.repr); }
  friend constexpr bool operator==(const WeekNumber&, const WeekNumber&) noexcept = default;
};

struct Year : Record<Year> {
  static constexpr std::string_view name = "Year";
  static constexpr std::array<std::string_view, 5> field_names{"padding", "repr", "range", "iso_week_based",
                                                               "sign_is_mandatory"};
  Padding padding = Padding::Zero;
  YearRepr repr = YearRepr::Full;
  // Extended is the default although Standard is declared first; a Year limited to Standard
  // therefore emits `value . range = YearRange :: Standard`.
  YearRange range = YearRange::Extended;
  bool iso_week_based = false;
  bool sign_is_mandatory = false;
  // The last two members are both bool, so swapping them here would still compile and assign each
  // value to the other's field.
  static constexpr auto fields(auto& self) noexcept {
    return std::tie(self.padding, self.repr, self.range, self.iso_week_based, self.sign_is_mandatory);
  }
  friend constexpr bool operator==(const Year&, const Year&) noexcept = default;
};

struct Hour : Record<Hour> {
  static constexpr std::string_view name = "Hour";
  static constexpr std::array<std::string_view, 2> field_names{"padding", "is_12_hour_clock"};
  Padding padding = Padding::Zero;
  bool is_12_hour_clock = false;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding, self.is_12_hour_clock); }
  friend constexpr bool operator==(const Hour&, const Hour&) noexcept = default;
};

struct Minute : Record<Minute> {
  static constexpr std::string_view name = "Minute";
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const Minute&, const Minute&) noexcept = default;
};

// Both flags start as true, so the default form stands for uppercase and case-sensitive, and an
// assignment appears only for a flag that is false.
struct Period : Record<Period> {
  static constexpr std::string_view name = "Period";
  static constexpr std::array<std::string_view, 2> field_names{"is_uppercase", "case_sensitive"};
  bool is_uppercase = true;
  bool case_sensitive = true;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.is_uppercase, self.case_sensitive); }
  friend constexpr bool operator==(const Period&, const Period&) noexcept = default;
};

struct Second : Record<Second> {
  static constexpr std::string_view name = "Second";
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const Second&, const Second&) noexcept = default;
};

struct Subsecond : Record<Subsecond> {
  static constexpr std::string_view name = "Subsecond";
  static constexpr std::array<std::string_view, 1> field_names{"digits"};
  // The only default in this record, and the last enumerator: even SubsecondDigits::One, whose
  // value is 0, has to be assigned explicitly.
  SubsecondDigits digits = SubsecondDigits::OneOrMore;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.digits); }
  friend constexpr bool operator==(const Subsecond&, const Subsecond&) noexcept = default;
};

struct OffsetHour : Record<OffsetHour> {
  static constexpr std::string_view name = "OffsetHour";
  // The sign comes before the padding here, unlike in Year. Either order works as long as `fields`
  // agrees; it only decides the order of the emitted assignments.
  static constexpr std::array<std::string_view, 2> field_names{"sign_is_mandatory", "padding"};
  bool sign_is_mandatory = false;
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.sign_is_mandatory, self.padding); }
  friend constexpr bool operator==(const OffsetHour&, const OffsetHour&) noexcept = default;
};

struct OffsetMinute : Record<OffsetMinute> {
  static constexpr std::string_view name = "OffsetMinute";
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const OffsetMinute&, const OffsetMinute&) noexcept = default;
};

struct OffsetSecond : Record<OffsetSecond> {
  static constexpr std::string_view name = "OffsetSecond";
  static constexpr std::array<std::string_view, 1> field_names{"padding"};
  Padding padding = Padding::Zero;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.padding); }
  friend constexpr bool operator==(const OffsetSecond&, const OffsetSecond&) noexcept = default;
};

// No default: the count is required.
struct Ignore {
  static constexpr std::string_view name = "Ignore";
  // Has no initializer, since there is no default to compare with; this is why Ignore does not
  // derive from Record.
  NonZeroU16 count;

  // Has the same signature as Record's member, so generic code can emit an Ignore like the other
  // records. Ignore declares no operator==, however, so it cannot be compared like them.
  TokenTree into_token_tree() const;
  void append_to(TokenStream& stream) const { stream.push(into_token_tree()); }
};

struct UnixTimestamp : Record<UnixTimestamp> {
  static constexpr std::string_view name = "UnixTimestamp";
  static constexpr std::array<std::string_view, 2> field_names{"precision", "sign_is_mandatory"};
  UnixTimestampPrecision precision = UnixTimestampPrecision::Second;
  bool sign_is_mandatory = false;
  static constexpr auto fields(auto& self) noexcept { return std::tie(self.precision, self.sign_is_mandatory); }
  friend constexpr bool operator==(const UnixTimestamp&, const UnixTimestamp&) noexcept = default;
};

// Without fields there is nothing to differ, so the assignment list stays empty and the result is
// the default form each time.
struct End : Record<End> {
  static constexpr std::string_view name = "End";
  static constexpr std::array<std::string_view, 0> field_names{};
  // Returns an empty tuple, which lets Record handle this type without a special case.
  static constexpr auto fields(auto&) noexcept { return std::tie(); }
  friend constexpr bool operator==(const End&, const End&) noexcept = default;
};

}  // namespace zendal_macros::format_description::public_::modifier
