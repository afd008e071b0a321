// Any bytes as a format description, in both versions, through the whole
// body of format_description!: a byte-string literal holds them exactly.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "src/lib.hpp"
#include "src/to_tokens.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zendal_macros;
  for (const char* version : {"1", "2"}) {
    TokenStream input;
    input.push(ident("version"));
    input.push(punct('='));
    input.push(proc_macro::Literal::from_source(version, proc_macro::Span::call_site()));
    input.push(punct(','));
    input.push(proc_macro::Literal::byte_string(std::span(data, size)));
    try {
      (void)entry::format_description(std::move(input));
    } catch (const InternalError&) {
      // reachable only through input the compiler never produces
    }
  }
  return 0;
}
