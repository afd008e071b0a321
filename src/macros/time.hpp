// The time literal: `12:30`, `23:59:59.5`, `1:30 pm`, `12 am`.
#pragma once

#include <cstdint>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/token_stream.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros::time {

// A time of day on the 24-hour clock.
struct Time {
  std::uint8_t hour;         // 0..=23
  std::uint8_t minute;       // 0..=59
  std::uint8_t second;       // 0..=59, whole seconds
  std::uint32_t nanosecond;  // 0..=999'999'999, the fraction of the second

  // `unsafe { ::zendal::Time::__from_hms_nanos_unchecked(hour, minute, second, nanosecond,) }`
  void append_to(proc_macro::TokenStream& stream) const;

  friend bool operator==(const Time&, const Time&) = default;
};

// The period of the 12-hour clock; None for the 24-hour clock.
enum class Period : std::uint8_t { Am, Pm, None };

// Takes `am`/`AM` or `pm`/`PM` if it is next; never fails, and takes nothing
// when no period follows.
std::pair<Optional<Span>, Period> consume_period(Cursor& cursor);

// Reads one time and leaves the cursor on the token after it.
MacroResult<Time> parse(Cursor& cursor);

}  // namespace zendal_macros::time
