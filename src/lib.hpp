// The six macros: their registration table and entries. Every entry is a
// total function from the invocation's input to its expansion: a `const`
// block, or one `::core::compile_error!` invocation.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "proc_macro/token_stream.hpp"
#include "src/cursor.hpp"
#include "src/error.hpp"
#include "src/format_description/mod.hpp"

namespace zendal_macros {

// The entries, one per macro, in a namespace of their own beside the modules
// of the same names.
namespace entry {
TokenStream date(TokenStream input);
TokenStream datetime(TokenStream input);
TokenStream utc_datetime(TokenStream input);
TokenStream offset(TokenStream input);
TokenStream time(TokenStream input);
TokenStream format_description(TokenStream input);
}  // namespace entry

struct MacroEntry {
  std::string_view name;
  TokenStream (*expand)(TokenStream input);
};

// In registration order: date, datetime, utc_datetime, offset, time, format_description.
extern const std::array<MacroEntry, 6> macros;
// The entry of the macro called `name`, or nullptr.
const MacroEntry* find_macro(std::string_view name) noexcept;

// format_description!: the optional `version = N,` prefix, leaving the cursor
// on the first token after it (untouched when there is none).
MacroResult<std::optional<format_description::FormatDescriptionVersion>> parse_format_description_version(Cursor& cursor);
// The whole body: prefix, string literal, compilation and the emitted table,
// its `const` block included.
MacroResult<TokenStream> format_description_body(TokenStream input);

}  // namespace zendal_macros
