// An unsigned 16-bit number that is never 0, as the runtime's `NonZeroU16`.
#pragma once

#include <cstdint>

namespace zendal_macros {

struct NonZeroU16 {
  std::uint16_t value;
};

}  // namespace zendal_macros
