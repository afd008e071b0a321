// The modifier records and enumerations of the emitted table, as the runtime
// library's `format_description::modifier` module names them, kept as
// constant tables: each record is its name and its fields, each field its
// name, its type and its value in the runtime's `default()`.
//
// A record is emitted as one token tree: `«R :: default ( )»` (a group without
// delimiters) when every field has its default, else a block that starts from
// the default and assigns each field that differs, in the record's order:
//   { let mut __zendal_value = R :: default ( ) ; __zendal_value . f = V ; ... __zendal_value }
// `Ignore`, the one record with a count, has no default and is always
// `{ Ignore :: count ( n ) }`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::format_description::emitted::modifier {

// An emitted enumeration: its name and its members' names in declaration
// order. A value of it is a member's position.
struct Enumeration {
  std::string_view name;
  std::span<const std::string_view> members;
};

inline constexpr std::string_view padding_members[] = {"Space", "Zero", "None"};
inline constexpr std::string_view year_repr_members[] = {"Full", "Century", "LastTwo"};
inline constexpr std::string_view year_range_members[] = {"Standard", "Extended"};
inline constexpr std::string_view month_repr_members[] = {"Numerical", "Long", "Short"};
inline constexpr std::string_view weekday_repr_members[] = {"Short", "Long", "Sunday", "Monday"};
inline constexpr std::string_view week_number_repr_members[] = {"Iso", "Sunday", "Monday"};
inline constexpr std::string_view subsecond_digits_members[] = {"One", "Two",   "Three", "Four", "Five",
                                                                "Six", "Seven", "Eight", "Nine", "OneOrMore"};
inline constexpr std::string_view unix_timestamp_precision_members[] = {"Second", "Millisecond", "Microsecond",
                                                                        "Nanosecond"};

inline constexpr Enumeration padding{"Padding", padding_members};
inline constexpr Enumeration year_repr{"YearRepr", year_repr_members};
inline constexpr Enumeration year_range{"YearRange", year_range_members};
inline constexpr Enumeration month_repr{"MonthRepr", month_repr_members};
inline constexpr Enumeration weekday_repr{"WeekdayRepr", weekday_repr_members};
inline constexpr Enumeration week_number_repr{"WeekNumberRepr", week_number_repr_members};
inline constexpr Enumeration subsecond_digits{"SubsecondDigits", subsecond_digits_members};
inline constexpr Enumeration unix_timestamp_precision{"UnixTimestampPrecision", unix_timestamp_precision_members};

// What a field holds: `bool` (0 or 1), a member of an enumeration (its
// position), or a `NonZero<u16>` count (the number).
enum class FieldType : std::uint8_t { Bool, Enumeration, Count };

struct Field {
  std::string_view name;
  FieldType type;
  const Enumeration* enumeration;  // for FieldType::Enumeration, else null
  std::uint16_t default_value;     // in the runtime's `default()`; a count has none
};

constexpr Field bool_field(std::string_view name, bool default_value) {
  return {name, FieldType::Bool, nullptr, default_value};
}
// The default is named, and must be a member: otherwise this is no constant.
consteval Field member_field(std::string_view name, const Enumeration& enumeration, std::string_view default_member) {
  for (std::size_t i = 0; i < enumeration.members.size(); ++i) {
    if (enumeration.members[i] == default_member) {
      return {name, FieldType::Enumeration, &enumeration, static_cast<std::uint16_t>(i)};
    }
  }
  throw "the default is not a member of the enumeration";
}
constexpr Field count_field(std::string_view name) { return {name, FieldType::Count, nullptr, 0}; }

struct Record {
  std::string_view name;
  std::span<const Field> fields;
};

// The most fields any record has.
inline constexpr std::size_t max_fields = 5;
// A record's value: one value per field, in the record's order.
using Values = std::array<std::uint16_t, max_fields>;

inline constexpr Field day_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field month_fields[] = {member_field("padding", padding, "Zero"),
                                         member_field("repr", month_repr, "Numerical"),
                                         bool_field("case_sensitive", true)};
inline constexpr Field ordinal_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field weekday_fields[] = {member_field("repr", weekday_repr, "Long"), bool_field("one_indexed", true),
                                           bool_field("case_sensitive", true)};
inline constexpr Field week_number_fields[] = {member_field("padding", padding, "Zero"),
                                               member_field("repr", week_number_repr, "Iso")};
inline constexpr Field year_fields[] = {member_field("padding", padding, "Zero"),
                                        member_field("repr", year_repr, "Full"),
                                        member_field("range", year_range, "Extended"),
                                        bool_field("iso_week_based", false), bool_field("sign_is_mandatory", false)};
inline constexpr Field hour_fields[] = {member_field("padding", padding, "Zero"),
                                        bool_field("is_12_hour_clock", false)};
inline constexpr Field minute_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field period_fields[] = {bool_field("is_uppercase", true), bool_field("case_sensitive", true)};
inline constexpr Field second_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field subsecond_fields[] = {member_field("digits", subsecond_digits, "OneOrMore")};
inline constexpr Field offset_hour_fields[] = {bool_field("sign_is_mandatory", false),
                                               member_field("padding", padding, "Zero")};
inline constexpr Field offset_minute_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field offset_second_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field ignore_fields[] = {count_field("count")};
inline constexpr Field unix_timestamp_fields[] = {member_field("precision", unix_timestamp_precision, "Second"),
                                                  bool_field("sign_is_mandatory", false)};

inline constexpr Record day{"Day", day_fields};
inline constexpr Record month{"Month", month_fields};
inline constexpr Record ordinal{"Ordinal", ordinal_fields};
inline constexpr Record weekday{"Weekday", weekday_fields};
inline constexpr Record week_number{"WeekNumber", week_number_fields};
inline constexpr Record year{"Year", year_fields};
inline constexpr Record hour{"Hour", hour_fields};
inline constexpr Record minute{"Minute", minute_fields};
inline constexpr Record period{"Period", period_fields};
inline constexpr Record second{"Second", second_fields};
inline constexpr Record subsecond{"Subsecond", subsecond_fields};
inline constexpr Record offset_hour{"OffsetHour", offset_hour_fields};
inline constexpr Record offset_minute{"OffsetMinute", offset_minute_fields};
inline constexpr Record offset_second{"OffsetSecond", offset_second_fields};
inline constexpr Record ignore{"Ignore", ignore_fields};
inline constexpr Record unix_timestamp{"UnixTimestamp", unix_timestamp_fields};
inline constexpr Record end{"End", {}};

// The record's one token tree (see the top of this file).
TokenTree record_tree(const Record& record, const Values& values);

}  // namespace zendal_macros::format_description::emitted::modifier
