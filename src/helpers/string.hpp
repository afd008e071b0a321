// The value of a string literal token, decoded from its source text exactly as
// the language defines string values: plain, byte, raw and raw byte strings.
//
// The compiler's lexer has already checked every literal it hands over, so a
// malformed escape is an internal error, not a user error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "proc_macro/token_stream.hpp"
#include "src/error.hpp"

namespace zendal_macros::helpers::string {

// (the literal's span, its value); a literal of any other kind is
// ExpectedStringLiteral at the literal.
MacroResult<std::pair<Span, std::vector<std::uint8_t>>> parse(const proc_macro::Literal& literal);

// Each takes the text after the prefix and opening quote (for raw strings,
// after `r` or `br`) and ignores what follows the closing quote.
std::vector<std::uint8_t> parse_lit_str_cooked(std::string_view text);
std::vector<std::uint8_t> parse_lit_byte_str_cooked(std::string_view text);
std::vector<std::uint8_t> parse_lit_str_raw(std::string_view text);

// Byte `i` of `s`, or 0 past its end.
constexpr std::uint8_t byte(std::string_view s, std::size_t i) noexcept {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}
// The two hexadecimal digits after `\x`: their value and the rest.
std::pair<std::uint8_t, std::string_view> backslash_x(std::string_view rest);
// `{hex digits}` after `\u`: the code point and the rest.
std::pair<char32_t, std::string_view> backslash_u(std::string_view rest);

}  // namespace zendal_macros::helpers::string
