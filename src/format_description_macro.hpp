// The body of format_description!: the optional `version = N,` prefix, the
// one string literal, the compiled description and the emitted table.
#pragma once

#include <optional>

#include "proc_macro/token_stream.hpp"
#include "src/cursor.hpp"
#include "src/error.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros {

// The optional `version = N,` prefix, leaving the cursor on the first token
// after it (untouched when there is none).
MacroResult<std::optional<format_description::FormatDescriptionVersion>> parse_format_description_version(Cursor& cursor);
// The whole body, the table's `const` block included.
MacroResult<TokenStream> format_description_body(TokenStream input);

}  // namespace zendal_macros
