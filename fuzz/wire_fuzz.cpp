// Any bytes as a buffer from the other side of the C boundary, for any of the
// six macros (the first byte chooses). Every buffer is sorted by one rule
// before the call, and each kind is held to what it must give:
//
// - A buffer that does not decode (proc_macro/wire.hpp) must be refused with
//   a panic status whose message is the decoder's reason.
// - A buffer that decodes to a stream the compiler's bridge can write:
//   every tree as zendal_fuzz::not_from_compiler allows (identifiers that
//   are identifiers, literal texts that are one literal made from its text,
//   the compiler's punctuation, groups whose text is one group of their
//   delimiter, UTF-8 everywhere), and as bridge/wire.rs writes it, a
//   delimited group with its text and no trees. Its expansion must come
//   back: any panic status is a finding (an internal error reached from
//   the compiler's input), and so is an out-of-memory status, since no
//   buffer below 1 MiB may need the machine's memory (the fuzzer's are at
//   most 4 KiB). The expansion must decode, be what the macro's entry gives
//   when called directly, have the properties of fuzz/check.hpp, be what
//   fuzz/literal_oracle.hpp works out for the five literal macros, and be
//   the same again.
// - Any other buffer that decodes holds tokens the compiler never makes (an
//   identifier `1x`, a literal `1 2`, a group without text): its expansion
//   or its panic must only be well formed, a stream that decodes or a UTF-8
//   message, with no crash, leak or read out of bounds on the way.
//
// Every buffer that decodes must also encode back to exactly its bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/c_abi.hpp"
#include "fuzz/check.hpp"
#include "fuzz/literal_oracle.hpp"
#include "proc_macro/tree_walk.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/wire.hpp"
#include "source/printer.hpp"
#include "src/lib.hpp"

namespace {

using proc_macro::Delimiter;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

// Below this size a buffer never runs out of memory.
constexpr std::size_t no_out_of_memory_below = 1 << 20;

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
  if (status == zendal_macros_v1_out_of_memory && input.size() < no_out_of_memory_below) {
    zendal_fuzz::fail("out of memory for a buffer of " + std::to_string(input.size()) + " bytes");
  }
  if (status != zendal_macros_v1_ok && status != zendal_macros_v1_panic) {
    zendal_fuzz::fail("an unknown status", std::to_string(status));
  }
  return expansion;
}

std::string text_of(const Expansion& expansion) { return {expansion.output.begin(), expansion.output.end()}; }

// Why the bridge would not write `stream`, or nothing when it would.
std::optional<std::string> not_from_bridge(const TokenStream& stream) {
  if (std::optional<std::string> why = zendal_fuzz::not_from_compiler(stream)) return why;
  proc_macro::TreeWalk walk(stream.trees());
  while (const proc_macro::Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    const proc_macro::Group* group = step->tree->as_group();
    if (group == nullptr || step->end) continue;
    if (group->delimiter() != Delimiter::None && !group->stream().empty()) return "a delimited group with its trees";
    walk.enter();
  }
  return std::nullopt;
}

// A stream from the compiler: it expands, as the entry does, as it must.
void check_from_compiler(std::string_view macro, const TokenStream& input, std::span<const std::uint8_t> bytes) {
  zendal_fuzz::record(std::string(macro) + "!(" + source::to_string(input) + ")", &input);
  const Expansion expansion = expand(macro, bytes);
  if (expansion.status != zendal_macros_v1_ok) zendal_fuzz::fail("a panic for input from the compiler", text_of(expansion));
  const proc_macro::wire::Decoded output = proc_macro::wire::decode(expansion.output);
  if (output.error) zendal_fuzz::fail("an expansion that does not decode", output.error->message);
  zendal_fuzz::check_same(output.stream, zendal_macros::find_macro(macro)->expand(input));
  zendal_fuzz::check_expansion(macro, output.stream);
  if (macro != "format_description") zendal_fuzz::check_literal_oracle(macro, input, output.stream);
  if (expand(macro, bytes).output != expansion.output) zendal_fuzz::fail("the same buffer expanded differently");
}

// Tokens the compiler never makes: the answer need only be well formed.
void check_well_formed(std::string_view macro, std::string_view why, std::span<const std::uint8_t> bytes) {
  const Expansion expansion = expand(macro, bytes);
  const std::string message = text_of(expansion);
  if (expansion.status == zendal_macros_v1_panic) {
    if (message.empty() || proc_macro::utf8::first_invalid(message)) zendal_fuzz::fail("a panic without a UTF-8 message");
    zendal_fuzz::record(std::string(macro) + ": not from the compiler (" + std::string(why) + "): panic \"" + message + "\"");
    return;
  }
  const proc_macro::wire::Decoded output = proc_macro::wire::decode(expansion.output);
  if (output.error) zendal_fuzz::fail("an expansion that does not decode", output.error->message);
  zendal_fuzz::record(std::string(macro) + ": not from the compiler (" + std::string(why) + "): expanded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view macro = zendal_macros::macros[data[0] % zendal_macros::macros.size()].name;
  const std::span<const std::uint8_t> input(data + 1, size - 1);

  const proc_macro::wire::Decoded decoded = proc_macro::wire::decode(input);
  if (decoded.error) {
    const std::string reason(decoded.error->message);
    zendal_fuzz::record(std::string(macro) + ": malformed: " + reason);
    const Expansion expansion = expand(macro, input);
    if (expansion.status != zendal_macros_v1_panic || text_of(expansion) != "internal error: malformed macro input: " + reason) {
      zendal_fuzz::fail("a malformed buffer not refused with its reason", text_of(expansion));
    }
    return 0;
  }
  if (proc_macro::wire::encode(decoded.stream) !=
      proc_macro::Vector<std::uint8_t>(input.data(), input.data() + input.size())) {
    zendal_fuzz::fail("a decoded stream does not encode back to its bytes");
  }
  if (const std::optional<std::string> why = not_from_bridge(decoded.stream)) {
    check_well_formed(macro, *why, input);
  } else {
    check_from_compiler(macro, decoded.stream, input);
  }
  return 0;
}
