// The date-time literal: a date, a time and an optional UTC offset,
// `2024-02-29 12:00` or `2024-02-29 12:00 +01:00`.
#pragma once

#include "proc_macro/optional.hpp"
#include "proc_macro/token_stream.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"
#include "src/macros/date.hpp"
#include "src/macros/offset.hpp"
#include "src/macros/time.hpp"

namespace zendal_macros::datetime {

struct DateTime {
  ::zendal_macros::date::Date date;
  ::zendal_macros::time::Time time;
  Optional<::zendal_macros::offset::Offset> offset;  // absent when none is written

  // `::zendal::PrimitiveDateTime::new(date, time,)`, followed by
  // `.assume_offset(offset)` when there is an offset.
  void append_to(proc_macro::TokenStream& stream) const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Reads the whole input as one date-time.
MacroResult<DateTime> parse(Cursor& cursor);

}  // namespace zendal_macros::datetime
