// The six macros: their registration table and entries. Every entry is a
// total function from the invocation's input to its expansion: a `const`
// block, or one `::core::compile_error!` invocation.
#pragma once

#include <array>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"

namespace zendal_macros {

using proc_macro::none;
using proc_macro::Optional;
using proc_macro::TextView;
using proc_macro::TokenSink;
using proc_macro::TokenStream;

class Error;

// The entries, one per macro, in a namespace of their own beside the modules
// of the same names. Each writes the `const` block of a valid input to
// `out`, piece by piece (a long format description's table is never held
// whole), or writes nothing and returns the error of an invalid one.
namespace entry {
Optional<Error> date(TokenStream input, TokenSink& out);
Optional<Error> datetime(TokenStream input, TokenSink& out);
Optional<Error> utc_datetime(TokenStream input, TokenSink& out);
Optional<Error> offset(TokenStream input, TokenSink& out);
Optional<Error> time(TokenStream input, TokenSink& out);
Optional<Error> format_description(TokenStream input, TokenSink& out);
}  // namespace entry

struct MacroEntry {
  TextView name;
  Optional<Error> (*expand_into)(TokenStream input, TokenSink& out);

  // The whole expansion: the `const` block, or the error's compile_error!.
  TokenStream expand(TokenStream input) const;
};

// In registration order: date, datetime, utc_datetime, offset, time, format_description.
extern const std::array<MacroEntry, 6> macros;
// The entry of the macro called `name`, or nullptr.
const MacroEntry* find_macro(TextView name) noexcept;

}  // namespace zendal_macros
