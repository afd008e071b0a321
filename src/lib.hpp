// The six macros: their registration table and entries. Every entry is a
// total function from the invocation's input to its expansion: a `const`
// block, or one `::core::compile_error!` invocation.
#pragma once

#include <array>
#include <string_view>

#include "proc_macro/token_stream.hpp"

namespace zendal_macros {

using proc_macro::TokenStream;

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

}  // namespace zendal_macros
