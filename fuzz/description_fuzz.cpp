// Any bytes as a format description, through the whole body of
// format_description!: as a byte string in both versions, with no version
// prefix (which must read as version 1), and, when the bytes are UTF-8, as a
// plain string (which must read as the byte string does). Nothing catches an
// internal error: one aborts the run. The expansions of both versions must
// have the properties of fuzz/check.hpp and be the same when expanded again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fuzz/check.hpp"
#include "proc_macro/utf8.hpp"
#include "src/lib.hpp"
#include "src/to_tokens.hpp"

namespace {

using namespace zendal_macros;

// `version = N, literal`, or the literal alone.
TokenStream input(std::optional<std::string_view> version, const Literal& literal) {
  TokenStream stream;
  if (version) {
    stream.push(ident("version"));
    stream.push(punct('='));
    stream.push(Literal::from_source(std::string(*version), proc_macro::Span::call_site()));
    stream.push(punct(','));
  }
  stream.push(literal);
  return stream;
}

TokenStream expand(std::optional<std::string_view> version, const Literal& literal) {
  return find_macro("format_description")->expand(input(version, literal));
}

TokenStream expand_checked(std::string_view version, const Literal& literal) {
  TokenStream expansion = expand(version, literal);
  zendal_fuzz::check_expansion("format_description", expansion);
  zendal_fuzz::check_same(expansion, expand(version, literal));
  return expansion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Literal byte_string = Literal::byte_string(bytes);
  const TokenStream v1 = expand_checked("1", byte_string);
  (void)expand_checked("2", byte_string);
  zendal_fuzz::check_same(v1, expand(std::nullopt, byte_string));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!proc_macro::utf8::first_invalid(text)) zendal_fuzz::check_same(v1, expand("1", Literal::string(text)));
  return 0;
}
