// The token consumers every parser reads its input with. Each takes the
// token it expects or returns an Error that names the problem and points at
// the token found instead.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/vector.hpp"
#include "src/foundation/cursor.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros {

using proc_macro::TextView;
using proc_macro::Vector;

// Takes one punctuation character equal to `c` (spacing ignored). On failure
// nothing is consumed, so callers may try alternatives.
MacroResult<Span> consume_punct(char c, Cursor& cursor);

// Takes one identifier whose text is exactly one of `idents`. On failure
// nothing is consumed.
MacroResult<Span> consume_any_ident(std::initializer_list<TextView> idents, Cursor& cursor);

// Takes one literal and reads it as a number of type T: std::int8_t,
// std::uint8_t, std::uint16_t, std::int32_t or double. Underscores are
// ignored; suffixes, radix prefixes and other literal kinds are rejected as
// InvalidComponent naming `component` (a static text) with the literal's text.
template <class T>
MacroResult<std::pair<Span, T>> consume_number(TextView component, Cursor& cursor);

// The end of the input: a tree left over is the error, reported at it.
Optional<Error> expect_end(const Cursor& cursor);

// The one string literal left in the input, decoded to its bytes.
MacroResult<std::pair<Span, Vector<std::uint8_t>>> get_string_literal(Cursor cursor);

}  // namespace zendal_macros
