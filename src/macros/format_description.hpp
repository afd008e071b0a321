// The body of format_description!: the optional `version = N,` prefix, the
// one string literal, the compiled description and the emitted table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "proc_macro/optional.hpp"
#include "proc_macro/token_sink.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/vector.hpp"
#include "src/format_description/stage.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros {

using proc_macro::Vector;

// The whole body: the table's `const` block written to `out`, one item after
// another, or nothing written and the error.
Optional<Error> format_description_body(TokenStream input, proc_macro::TokenSink& out);

// Why the description of an invocation fails to compile, with all that the
// description compiler knows, for tools that show more than the compiler's
// message: the first error, the top-level item it ended, and the decoded
// description its bytes index. None when the invocation fails before its
// description is compiled, or does not fail.
struct DescriptionFailure {
  format_description::StageError error;
  std::size_t item;  // the index of the top-level item
  Vector<std::uint8_t> description;
};
Optional<DescriptionFailure> describe_failure(TokenStream input);

}  // namespace zendal_macros
