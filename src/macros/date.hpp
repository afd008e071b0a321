// The date literal: `2024-02-29`, `2024-060`, `2019-W 01-2`, `+12345-06-07`.
#pragma once

#include <cstdint>

#include "proc_macro/token_stream.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros::date {

// Every form of date reduced to a year and a day of the year.
struct Date {
  std::int32_t year;      // -999'999..=999'999
  std::uint16_t ordinal;  // 1 = 1 January; at most days_in_year(year)

  // `unsafe { ::zendal::Date::__from_ordinal_date_unchecked(year, ordinal,) }`
  void append_to(proc_macro::TokenStream& stream) const;

  friend bool operator==(const Date&, const Date&) = default;
};

// Reads one date and leaves the cursor on the token after it.
MacroResult<Date> parse(Cursor& cursor);

}  // namespace zendal_macros::date
