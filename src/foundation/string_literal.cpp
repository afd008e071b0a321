#include "src/foundation/string_literal.hpp"

#include <cstddef>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/utf8.hpp"
#include "proc_macro/vector.hpp"

namespace zendal_macros::string_literal {

namespace {

// Byte `i` of `s`, or 0 past its end.
constexpr std::uint8_t byte(TextView s, std::size_t i) noexcept {
  return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0;
}

// The compiler reports a malformed escape, a bare carriage return or a byte
// string beyond ASCII and goes on compiling, handing the literal over as
// written, so these are the user's errors (after the compiler's own), not
// internal ones.
constexpr TextView invalid_escape = "invalid escape in string literal";
constexpr TextView bare_carriage_return = "bare carriage return in string literal";
constexpr TextView non_ascii_byte = "character beyond ASCII in byte string literal";

// A decoded value, or the message saying why the text has none.
template <class T>
using Decoded = Result<T, TextView>;

enum class Form : std::uint8_t { Str, ByteStr };

Optional<std::uint8_t> hex_digit(std::uint8_t byte) noexcept {
  if (byte >= '0' && byte <= '9') return static_cast<std::uint8_t>(byte - '0');
  if (byte >= 'a' && byte <= 'f') return static_cast<std::uint8_t>(byte - 'a' + 10);
  if (byte >= 'A' && byte <= 'F') return static_cast<std::uint8_t>(byte - 'A' + 10);
  return none;
}

// What a line continuation skips: the whitespace the compiler skips there, and
// nothing else (other whitespace, such as U+00A0, stays in the value).
constexpr bool is_continuation_whitespace(std::uint8_t byte) noexcept {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// hex hex, after `\x`: the value and the rest.
Decoded<std::pair<std::uint8_t, TextView>> backslash_x(TextView rest) {
  const Optional<std::uint8_t> high = hex_digit(byte(rest, 0));
  const Optional<std::uint8_t> low = hex_digit(byte(rest, 1));
  if (!high || !low) return invalid_escape;
  return std::pair{static_cast<std::uint8_t>(*high << 4 | *low), rest.substr(2)};
}

// '{' hex ( hex | '_' )* '}', after `\u`: the code point and the rest.
Decoded<std::pair<char32_t, TextView>> backslash_u(TextView rest) {
  if (byte(rest, 0) != '{') return invalid_escape;
  std::size_t i = 1;
  char32_t value = 0;
  std::size_t digits = 0;
  for (;; ++i) {
    const std::uint8_t b = byte(rest, i);
    if (b == '}' && digits > 0) break;
    if (b == '_' && digits > 0) continue;
    const Optional<std::uint8_t> digit = hex_digit(b);
    if (!digit || ++digits > 6) return invalid_escape;
    value = value << 4 | *digit;
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid_escape;
  return std::pair{value, rest.substr(i + 1)};
}

// The value of a quoted string or byte string, up to its closing quote. The
// text is valid UTF-8, so copying the bytes of a character is decoding and
// re-encoding it.
Decoded<Vector<std::uint8_t>> parse_cooked(TextView s, Form form) {
  Vector<std::uint8_t> out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::uint8_t first = byte(s, 0);
    if (first == '"') break;  // a suffix after the closing quote is ignored
    if (first == '\r') {
      // only as the first half of CR LF
      if (byte(s, 1) != '\n') return bare_carriage_return;
      out.push_back('\n');
      s.remove_prefix(2);
      continue;
    }
    if (first != '\\') {
      if (form == Form::ByteStr && first > 0x7F) return non_ascii_byte;
      out.push_back(first);
      s.remove_prefix(1);
      continue;
    }
    if (s.size() < 2) return invalid_escape;
    const std::uint8_t escape = byte(s, 1);
    s.remove_prefix(2);
    switch (escape) {
      case '\r':  // CR LF, as LF; a CR alone is no line break to the compiler
        if (byte(s, 0) != '\n') return invalid_escape;
        [[fallthrough]];
      case '\n':  // a line continuation
        while (!s.empty() && is_continuation_whitespace(byte(s, 0))) s.remove_prefix(1);
        break;
      case '"': out.push_back('"'); break;
      case '\'': out.push_back('\''); break;
      case '0': out.push_back(0); break;
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'x': {
        auto hex = backslash_x(s);
        if (!hex) return hex.error();
        const auto [value, rest] = *hex;
        if (form == Form::Str && value > 0x7F) return invalid_escape;
        out.push_back(value);
        s = rest;
        break;
      }
      case 'u': {
        if (form == Form::ByteStr) return invalid_escape;
        auto code_point = backslash_u(s);
        if (!code_point) return code_point.error();
        const auto [c, rest] = *code_point;
        proc_macro::utf8::append(out, c);
        s = rest;
        break;
      }
      default: return invalid_escape;
    }
  }
  return out;
}

// Each takes the text after the prefix and opening quote (for raw strings,
// after `r` or `br`) and ignores what follows the closing quote.
Decoded<Vector<std::uint8_t>> parse_lit_str_cooked(TextView text) { return parse_cooked(text, Form::Str); }
Decoded<Vector<std::uint8_t>> parse_lit_byte_str_cooked(TextView text) { return parse_cooked(text, Form::ByteStr); }

// '#'* '"' bytes '"' '#'* suffix?, the value ending before the last quote. The
// compiler hands over no raw string without its quotes. A raw string has no
// escapes, so the only bytes to refuse are a bare CR and, in a byte string,
// any beyond ASCII.
Decoded<Vector<std::uint8_t>> parse_lit_str_raw(TextView text, Form form) {
  const std::size_t hashes = text.find_first_not_of('#');
  const std::size_t close = text.rfind('"');
  if (hashes == TextView::npos || byte(text, hashes) != '"' || close == TextView::npos || close <= hashes) {
    unreachable("invalid raw string literal");
  }
  const TextView value = text.substr(hashes + 1, close - hashes - 1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' && byte(value, i + 1) != '\n') return bare_carriage_return;
    if (form == Form::ByteStr && byte(value, i) > 0x7F) return non_ascii_byte;
  }
  return Vector<std::uint8_t>(value.begin(), value.end());
}

// The value of a string literal's text; none for a literal of another kind.
Optional<Decoded<Vector<std::uint8_t>>> value_of(TextView text) {
  if (byte(text, 0) == '"') return parse_lit_str_cooked(text.substr(1));
  if (byte(text, 0) == 'b' && byte(text, 1) == '"') return parse_lit_byte_str_cooked(text.substr(2));
  if (byte(text, 0) == 'r') return parse_lit_str_raw(text.substr(1), Form::Str);
  if (byte(text, 0) == 'b' && byte(text, 1) == 'r') return parse_lit_str_raw(text.substr(2), Form::ByteStr);
  return none;
}

}  // namespace

MacroResult<std::pair<Span, Vector<std::uint8_t>>> parse(const proc_macro::Literal& literal) {
  const Span span = literal.span();
  Optional<Decoded<Vector<std::uint8_t>>> value = value_of(literal.to_string());
  if (!value) return Error(ExpectedStringLiteral{span, span});
  if (!*value) return Error(Custom{value->error(), span, span});
  return std::pair{span, std::move(*value).value()};
}

}  // namespace zendal_macros::string_literal
