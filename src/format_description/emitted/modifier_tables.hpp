// The runtime's modifier enumerations and records as constant tables (the
// types and their emission are in modifier.hpp). Only the component tables
// read them; a header of their own keeps their compile-time evaluation out
// of every file that only passes records around.
#pragma once

#include <cstddef>

#include "proc_macro/text_view.hpp"
#include "src/format_description/emitted/modifier.hpp"

namespace zendal_macros::format_description::emitted::modifier {

using proc_macro::TextView;

// A member's position is the value that gets stored, and the words a description may write sit in
// parallel arrays in format_item.cpp. The two orders must match by hand: tables_agree compares
// only lengths and defaults, so swapping `Space` and `None` here alone would still build and emit
// the wrong member.
inline constexpr TextView padding_members[] = {"Space", "Zero", "None"};
inline constexpr TextView year_repr_members[] = {"Full", "Century", "LastTwo"};
inline constexpr TextView year_range_members[] = {"Standard", "Extended"};
inline constexpr TextView month_repr_members[] = {"Numerical", "Long", "Short"};
inline constexpr TextView weekday_repr_members[] = {"Short", "Long", "Sunday", "Monday"};
inline constexpr TextView week_number_repr_members[] = {"Iso", "Sunday", "Monday"};
// For the first nine the position is one less than the digit count: the word `3` is at 2 and gives
// `Three`. `1+` is at 9 and gives `OneOrMore`.
inline constexpr TextView subsecond_digits_members[] = {"One", "Two",   "Three", "Four", "Five",
                                                        "Six", "Seven", "Eight", "Nine", "OneOrMore"};
inline constexpr TextView unix_timestamp_precision_members[] = {"Second", "Millisecond", "Microsecond", "Nanosecond"};

// Fields and value types hold the address of one of these, and tables_agree compares addresses,
// not names. Being `inline`, each is one object in the whole program, so its address is the same
// wherever the header is included.
inline constexpr Enumeration padding{"Padding", padding_members};
inline constexpr Enumeration year_repr{"YearRepr", year_repr_members};
inline constexpr Enumeration year_range{"YearRange", year_range_members};
inline constexpr Enumeration month_repr{"MonthRepr", month_repr_members};
inline constexpr Enumeration weekday_repr{"WeekdayRepr", weekday_repr_members};
inline constexpr Enumeration week_number_repr{"WeekNumberRepr", week_number_repr_members};
inline constexpr Enumeration subsecond_digits{"SubsecondDigits", subsecond_digits_members};
inline constexpr Enumeration unix_timestamp_precision{"UnixTimestampPrecision", unix_timestamp_precision_members};

// The flag is stored as 0 or 1, the same form as the values record_tree compares it with.
constexpr Field bool_field(TextView name, bool default_value) {
  return {name, FieldType::Bool, nullptr, default_value};
}
// The default is named, and must be a member: otherwise this is no constant.
consteval Field member_field(TextView name, const Enumeration& enumeration, TextView default_member) {
  // The search turns the name into a position: `Zero` in `padding` is found at i = 1, so 1 is
  // stored. Reordering the members moves the default along with its name.
  for (std::size_t i = 0; i < enumeration.members.size(); ++i) {
    if (enumeration.members[i] == default_member) {
      return {name, FieldType::Enumeration, &enumeration, static_cast<std::uint16_t>(i)};
    }
  }
  throw "the default is not a member of the enumeration";
}
// The 0 only fills the slot: record_tree takes the constructor form before it looks at defaults,
// provided the count is the record's only field.
constexpr Field count_field(TextView name) { return {name, FieldType::Count, nullptr, 0}; }

inline constexpr Field day_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field month_fields[] = {member_field("padding", padding, "Zero"),
                                         member_field("repr", month_repr, "Numerical"),
                                         bool_field("case_sensitive", true)};
inline constexpr Field ordinal_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field weekday_fields[] = {member_field("repr", weekday_repr, "Long"), bool_field("one_indexed", true),
                                           bool_field("case_sensitive", true)};
inline constexpr Field week_number_fields[] = {member_field("padding", padding, "Zero"),
                                               member_field("repr", week_number_repr, "Iso")};
// Five fields is exactly max_fields; a sixth needs that constant raised, or tables_agree fails.
// The word `iso_week` for the key `base` sets `iso_week_based` to 1, which differs from the
// default 0 and so becomes one assignment.
inline constexpr Field year_fields[] = {member_field("padding", padding, "Zero"),
                                        member_field("repr", year_repr, "Full"),
                                        member_field("range", year_range, "Extended"),
                                        bool_field("iso_week_based", false), bool_field("sign_is_mandatory", false)};
// Field names need not equal key names: the key `repr` fills `is_12_hour_clock`, matched by
// position alone.
inline constexpr Field hour_fields[] = {member_field("padding", padding, "Zero"),
                                        bool_field("is_12_hour_clock", false)};
inline constexpr Field minute_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field period_fields[] = {bool_field("is_uppercase", true), bool_field("case_sensitive", true)};
inline constexpr Field second_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field subsecond_fields[] = {member_field("digits", subsecond_digits, "OneOrMore")};
// This order is also that of the component's keys and of the emitted assignments, so the sign
// comes before the padding in all three.
inline constexpr Field offset_hour_fields[] = {bool_field("sign_is_mandatory", false),
                                               member_field("padding", padding, "Zero")};
inline constexpr Field offset_minute_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field offset_second_fields[] = {member_field("padding", padding, "Zero")};
inline constexpr Field ignore_fields[] = {count_field("count")};
inline constexpr Field unix_timestamp_fields[] = {member_field("precision", unix_timestamp_precision, "Second"),
                                                  bool_field("sign_is_mandatory", false)};

// A record's name is emitted both as the member of `Component` and as the modifier type, so one
// spelling has to suit both.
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
// Without fields there is nothing to assign, so record_tree emits just `End :: default ( )`.
inline constexpr Record end{"End", {}};

}  // namespace zendal_macros::format_description::emitted::modifier
