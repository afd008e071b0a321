// Linked with exactly what the proc macro links (the token model, the
// library and the C boundary, without the source backend), so a reference
// from any of them to the lexer, source map or printer fails to link here,
// as it would fail to load in the compiler. Runs one expansion and one error
// through the C boundary, as the bridge calls it.
#include <cstdio>
#include <string_view>

#include "bridge/c_abi.hpp"
#include "proc_macro/wire.hpp"

namespace {

using namespace proc_macro;

// Expands `name` over `input`; the status, and the output decoded.
int expand(std::string_view name, const TokenStream& input, TokenStream& output) {
  proc_macro::Vector<std::uint8_t> bytes = wire::encode(input);
  zendal_macros_v1_buffer buffer{};
  const int status = zendal_macros_v1_expand(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(),
                                             bytes.data(), bytes.size(), &buffer);
  if (status == zendal_macros_v1_ok) output = wire::decode({buffer.data, buffer.length}).stream;
  zendal_macros_v1_free_buffer(buffer);
  return status;
}

bool contains_ident(const TokenStream& stream, std::string_view name) {
  for (const TokenTree& tree : stream) {
    if (const Ident* ident = tree.as_ident(); ident != nullptr && ident->to_string() == name) return true;
    if (const Group* group = tree.as_group(); group != nullptr && contains_ident(group->stream(), name)) return true;
  }
  return false;
}

}  // namespace

int main() {
  // time!(12:30)
  TokenStream valid;
  valid.push(Literal::from_source("12", Span::from_index(0)));
  valid.push(Punct(':', Spacing::Alone));
  valid.push(Literal::from_source("30", Span::from_index(1)));
  // time!(12:30 (x)), the group with the text the compiler would carry
  TokenStream invalid = valid;
  Group group(Delimiter::Parenthesis, TokenStream());
  group.set_source_text("(x)");
  invalid.push(group);

  TokenStream out;
  if (expand("time", valid, out) != zendal_macros_v1_ok || !contains_ident(out, "__from_hms_nanos_unchecked")) {
    std::fputs("time!(12:30) did not expand to a time\n", stderr);
    return 1;
  }
  if (expand("time", invalid, out) != zendal_macros_v1_ok || !contains_ident(out, "compile_error")) {
    std::fputs("time!(12:30 (x)) did not expand to a compile error\n", stderr);
    return 1;
  }
  return 0;
}
