// The value of a string literal token, decoded from its source text exactly as
// the language defines string values: plain, byte, raw and raw byte strings.
//
// The compiler's lexer has already checked every literal it hands over, so a
// malformed escape is an internal error, not a user error.
#pragma once

#include <cstdint>
#include <utility>

#include "proc_macro/token_stream.hpp"
#include "proc_macro/vector.hpp"
#include "src/foundation/error.hpp"

namespace zendal_macros::string_literal {

using proc_macro::Vector;

// (the literal's span, its value); a literal of any other kind is
// ExpectedStringLiteral at the literal.
MacroResult<std::pair<Span, Vector<std::uint8_t>>> parse(const proc_macro::Literal& literal);

}  // namespace zendal_macros::string_literal
