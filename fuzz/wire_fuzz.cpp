// Any bytes as a buffer from the other side of the C boundary, for any of the
// six macros (the first byte chooses). A buffer that does not decode must be
// refused with a panic status and a message; one that decodes must encode
// back to exactly the same bytes, and the C boundary must answer as the
// macro's entry does when called directly: its expansion, or a panic with the
// message of the internal error it threw (the buffer may hold tokens that
// the compiler never makes). An expansion must decode and, when the input's
// texts are UTF-8 as the compiler's always are, have the properties of
// fuzz/check.hpp; and the same buffer must expand to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/c_abi.hpp"
#include "fuzz/check.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/wire.hpp"
#include "src/lib.hpp"

namespace {

using proc_macro::TokenStream;
using proc_macro::TokenTree;

struct Expansion {
  std::int32_t status;
  std::vector<std::uint8_t> output;
};

Expansion expand(std::string_view macro, std::span<const std::uint8_t> input) {
  zendal_macros_v1_buffer buffer{};
  const std::int32_t status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(macro.data()),
                                                      macro.size(), input.data(), input.size(), &buffer);
  Expansion expansion{status, {}};
  if (buffer.data != nullptr) expansion.output.assign(buffer.data, buffer.data + buffer.length);
  zendal_macros_v1_free_buffer(buffer);
  return expansion;
}

bool is_utf8(std::string_view text) { return !proc_macro::utf8::first_invalid(text); }

// Whether every text in the stream, at any depth, is UTF-8.
bool texts_are_utf8(const TokenStream& stream) {
  std::vector<std::span<const TokenTree>> stack{stream.trees()};
  while (!stack.empty()) {
    const std::span<const TokenTree> trees = stack.back();
    stack.pop_back();
    for (const TokenTree& tree : trees) {
      if (const proc_macro::Group* group = tree.as_group()) {
        if (group->source_text() != nullptr && !is_utf8(*group->source_text())) return false;
        stack.push_back(group->stream().trees());
      } else if (const proc_macro::Ident* ident = tree.as_ident()) {
        if (!is_utf8(ident->to_string())) return false;
      } else if (const proc_macro::Literal* literal = tree.as_literal()) {
        if (!is_utf8(literal->to_string())) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view macro = zendal_macros::macros[data[0] % zendal_macros::macros.size()].name;
  const std::span<const std::uint8_t> input(data + 1, size - 1);

  const proc_macro::wire::Decoded decoded = proc_macro::wire::decode(input);
  if (!decoded.error && proc_macro::wire::encode(decoded.stream) != std::vector(input.begin(), input.end())) {
    zendal_fuzz::fail("a decoded stream does not encode back to its bytes");
  }

  const Expansion expansion = expand(macro, input);
  const std::string message(expansion.output.begin(), expansion.output.end());
  switch (expansion.status) {
    case zendal_macros_v1_ok: break;
    case zendal_macros_v1_panic:
      if (message.empty() || !is_utf8(message)) zendal_fuzz::fail("a panic without a UTF-8 message");
      if (decoded.error && message != "internal error: malformed macro input: " + decoded.error->message) {
        zendal_fuzz::fail("a malformed buffer refused with another message", message);
      }
      if (!decoded.error) {
        try {
          (void)zendal_macros::find_macro(macro)->expand(decoded.stream);
        } catch (const std::exception& e) {
          if (message == e.what()) return 0;
        }
        zendal_fuzz::fail("a panic that the macro's entry does not throw", message);
      }
      return 0;
    case zendal_macros_v1_out_of_memory: return 0;
    default: zendal_fuzz::fail("an unknown status", std::to_string(expansion.status));
  }
  if (decoded.error) zendal_fuzz::fail("a malformed buffer expanded", decoded.error->message);

  const proc_macro::wire::Decoded output = proc_macro::wire::decode(expansion.output);
  if (output.error) zendal_fuzz::fail("an expansion that does not decode", output.error->message);
  zendal_fuzz::check_same(output.stream, zendal_macros::find_macro(macro)->expand(decoded.stream));
  if (texts_are_utf8(decoded.stream)) zendal_fuzz::check_expansion(macro, output.stream);
  if (expand(macro, input).output != expansion.output) zendal_fuzz::fail("the same buffer expanded differently");
  return 0;
}
