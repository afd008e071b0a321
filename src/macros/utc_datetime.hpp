// The UTC date-time literal: a date and a time, `2024-02-29 12:00`.
#pragma once

#include "proc_macro/token_stream.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"
#include "src/macros/date.hpp"
#include "src/macros/time.hpp"

namespace zendal_macros::utc_datetime {

struct UtcDateTime {
  ::zendal_macros::date::Date date;
  ::zendal_macros::time::Time time;

  // `::zendal::UtcDateTime::new(date, time,)`
  void append_to(proc_macro::TokenStream& stream) const;

  friend bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// Reads the whole input as one date-time; no offset may follow the time.
MacroResult<UtcDateTime> parse(Cursor& cursor);

}  // namespace zendal_macros::utc_datetime
