// The UTC offset literal: `UTC`, `utc`, `+5`, `-05:30`, `+01:02:03`.
#pragma once

#include <cstdint>

#include "proc_macro/token_stream.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros::offset {

// An offset from UTC, the written sign applied to every field, so no two
// fields have different signs.
struct Offset {
  std::int8_t hours;    // -25..=25
  std::int8_t minutes;  // -59..=59
  std::int8_t seconds;  // -59..=59

  // `unsafe { ::zendal::UtcOffset::__from_hms_unchecked(hours, minutes, seconds,) }`
  void append_to(proc_macro::TokenStream& stream) const;

  friend bool operator==(const Offset&, const Offset&) = default;
};

// Reads one offset and leaves the cursor on the token after it. With no
// offset at all, the error is MissingComponent "sign" at the end of the
// input, or UnexpectedToken at the token found instead.
MacroResult<Offset> parse(Cursor& cursor);

}  // namespace zendal_macros::offset
