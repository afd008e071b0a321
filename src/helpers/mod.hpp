// The helpers every literal parser reads its input with, and the date
// arithmetic of the proleptic Gregorian calendar and ISO 8601 week dates.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "src/cursor.hpp"
#include "src/error.hpp"

namespace zendal_macros::helpers {

// Takes one punctuation character equal to `c` (spacing ignored). On failure
// nothing is consumed, so callers may try alternatives.
MacroResult<Span> consume_punct(char c, Cursor& cursor);

// Takes one identifier whose text is exactly one of `idents`. On failure
// nothing is consumed.
MacroResult<Span> consume_any_ident(std::initializer_list<std::string_view> idents, Cursor& cursor);

// Takes one literal and reads it as a number of type T: std::int8_t,
// std::uint8_t, std::uint16_t, std::int32_t or double. Underscores are
// ignored; suffixes, radix prefixes and other literal kinds are rejected as
// InvalidComponent naming `component` (a static text) with the literal's text.
template <class T>
MacroResult<std::pair<Span, T>> consume_number(std::string_view component, Cursor& cursor);

// Length of a month, 1 <= month <= 12.
std::uint8_t days_in_year_month(std::int32_t year, std::uint8_t month);
// Calendar date to (year, day of the year); month and day already checked.
std::pair<std::int32_t, std::uint16_t> ymd_to_yo(std::int32_t year, std::uint8_t month, std::uint8_t day);
// ISO week date (weekday 1 = Monday) to (year, day of the year); the year may
// become the previous or the next one.
std::pair<std::int32_t, std::uint16_t> ywd_to_yo(std::int32_t year, std::uint8_t week, std::uint8_t weekday);
// Weekday of the ordinal-th day of the year, Monday = 0 to Sunday = 6.
std::uint8_t jan_weekday(std::int32_t year, std::int32_t ordinal);

// The one string literal left in the input, decoded to its bytes.
MacroResult<std::pair<Span, std::vector<std::uint8_t>>> get_string_literal(Cursor cursor);

}  // namespace zendal_macros::helpers
