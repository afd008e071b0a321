// Any bytes as a buffer from the other side of the C boundary.
#include <cstddef>
#include <cstdint>

#include "bridge/c_abi.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zendal_macros_v1_buffer output{};
  const char name[] = "datetime";
  (void)zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(name), sizeof name - 1, data, size, &output);
  zendal_macros_v1_free_buffer(output);
  return 0;
}
