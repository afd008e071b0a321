// The component of the emitted table: `Component :: Name ( record )`.
#pragma once

#include <variant>

#include "src/format_description/public/modifier.hpp"

namespace zendal_macros::format_description::public_::component {

// Each member holds the modifier record of the same name, in the runtime
// library's order (which differs from the order of resolution).
struct Component {
  std::variant<modifier::Day, modifier::Month, modifier::Ordinal, modifier::Weekday, modifier::WeekNumber,
               modifier::Year, modifier::Hour, modifier::Minute, modifier::Period, modifier::Second,
               modifier::Subsecond, modifier::OffsetHour, modifier::OffsetMinute, modifier::OffsetSecond,
               modifier::Ignore, modifier::UnixTimestamp, modifier::End>
      value;

  void append_to(TokenStream& stream) const;
};

}  // namespace zendal_macros::format_description::public_::component
