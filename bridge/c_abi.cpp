// Decodes the input, dispatches through the registration table, encodes the
// expansion. Internal errors and malformed buffers become a panic status.
#include "bridge/c_abi.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/wire.hpp"
#include "src/foundation/error.hpp"
#include "src/lib.hpp"

namespace {

zendal_macros_v1_buffer copy_out(proc_macro::Slice<const std::uint8_t> bytes) {
  if (bytes.size() > static_cast<std::size_t>(PTRDIFF_MAX)) throw std::bad_alloc();
  // malloc so that an empty result and a failure are told apart without throwing.
  auto* data = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (data == nullptr) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return {data, bytes.size()};
}

zendal_macros_v1_buffer message(proc_macro::TextView text) {
  return copy_out({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

int32_t expand(proc_macro::TextView name, proc_macro::Slice<const std::uint8_t> input,
               zendal_macros_v1_buffer* output) {
  const zendal_macros::MacroEntry* entry = zendal_macros::find_macro(name);
  if (entry == nullptr) {
    *output = message(proc_macro::Text("internal error: no macro named `").append(name).append("`"));
    return zendal_macros_v1_panic;
  }
  proc_macro::wire::Decoded decoded = proc_macro::wire::decode(input);
  if (decoded.error) {
    *output = message(proc_macro::Text("internal error: malformed macro input: ").append(decoded.error->message));
    return zendal_macros_v1_panic;
  }
  // Encoded as it is made, into the buffer handed across: a long expansion is
  // never held whole, nor copied.
  proc_macro::wire::Encoder expansion;
  if (proc_macro::Optional<zendal_macros::Error> error = entry->expand_into(std::move(decoded.stream), expansion)) {
    expansion.extend(error->to_compile_error());
  }
  const proc_macro::wire::Buffer bytes = std::move(expansion).release();
  *output = {bytes.data, bytes.size};
  return zendal_macros_v1_ok;
}

}  // namespace

extern "C" int32_t zendal_macros_v1_expand(const uint8_t* name, size_t name_length, const uint8_t* input,
                                           size_t input_length, zendal_macros_v1_buffer* output) noexcept {
  if (output == nullptr) return zendal_macros_v1_null_output;
  *output = {nullptr, 0};
  try {
    try {
      return expand({reinterpret_cast<const char*>(name), name_length}, {input, input_length}, output);
    } catch (const std::bad_alloc&) {
      return zendal_macros_v1_out_of_memory;
    } catch (const std::exception& e) {
      *output = message(e.what());
      return zendal_macros_v1_panic;
    } catch (...) {
      *output = message("internal error: unknown exception");
      return zendal_macros_v1_panic;
    }
  } catch (...) {
    // Building the panic message itself ran out of memory.
    *output = {nullptr, 0};
    return zendal_macros_v1_out_of_memory;
  }
}

extern "C" void zendal_macros_v1_free_buffer(zendal_macros_v1_buffer buffer) noexcept { std::free(buffer.data); }
