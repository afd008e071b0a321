// The body of format_description!: the optional `version = N,` prefix, the
// one string literal, the compiled description and the emitted table.
#pragma once

#include "proc_macro/token_stream.hpp"
#include "src/error.hpp"

namespace zendal_macros {

// The whole body, the table's `const` block included.
MacroResult<TokenStream> format_description_body(TokenStream input);

}  // namespace zendal_macros
