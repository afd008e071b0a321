/*
 * Reads the pieces of a macro's input from a token cursor: punctuation, identifiers, numbers and a
 * lone string literal. The punctuation and identifier readers peek first and advance only on a
 * match, so a caller can try something else after a failure. consume_number advances before it
 * checks, so its failures are final for that token. Failures are returned as Error values that
 * carry the offending token or its span where there is one.
 */
#include "src/foundation/consume.hpp"

#include <concepts>
#include <type_traits>

#include "proc_macro/optional.hpp"
#include "src/foundation/decimal_float.hpp"
#include "src/foundation/string_literal.hpp"

namespace zendal_macros {

// Returns the span of the matched character. End of input and a wrong token give different errors,
// and neither moves the cursor.
MacroResult<Span> consume_punct(char c, Cursor& cursor) {
  const TokenTree* tree = cursor.peek();
  if (tree == nullptr) return Error(UnexpectedEndOfInput{});
  const proc_macro::Punct* punct = tree->as_punct();
  if (punct == nullptr || punct->as_char() != c) return Error(UnexpectedToken{*tree});
  cursor.next();
  return punct->span();
}

Optional<Error> expect_end(const Cursor& cursor) {
  if (const TokenTree* leftover = cursor.peek()) return Error(UnexpectedToken{*leftover});
  return none;
}

// Accepts whichever of the listed words comes next, but the result holds only its span, so a
// caller that needs to know which word matched must list one at a time.
MacroResult<Span> consume_any_ident(std::initializer_list<TextView> idents, Cursor& cursor) {
  const TokenTree* tree = cursor.peek();
  if (tree == nullptr) return Error(UnexpectedEndOfInput{});
  const proc_macro::Ident* ident = tree->as_ident();
  if (ident != nullptr) {
    for (TextView wanted : idents) {
      if (ident->to_string() != wanted) continue;
      const Span span = ident->span();
      cursor.next();
      return span;
    }
  }
  return Error(UnexpectedToken{*tree});
}

namespace {

// The sign is taken off first and applied at the end, so `-0.0` keeps its negative zero. The text
// is checked for form before it is converted.
Optional<double> parse_float(TextView text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!decimal_float::is_well_formed(text)) return none;
  const double value = decimal_float::nearest(text);
  return negative ? -value : value;
}

template <std::integral T>
Optional<T> parse_integer(TextView text) {
  bool negative = false;
  // A minus is stripped only for signed types; for unsigned ones it stays in the text and the
  // digit loop rejects it, even in `-0`.
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a sign with no digits after it as well as empty text.
  if (text.empty()) return none;
  // The magnitude is accumulated in 64 bits and capped far past every T's
  // range, so any number of digits (leading zeros included) reads correctly.
  constexpr std::int64_t cap = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return none;
    magnitude = magnitude * 10 + (digit - '0');
    // Capping keeps the next step near 2^40 * 10, far from 64-bit overflow. The loop still visits
    // the remaining characters, so a non-digit after a long number is rejected.
    if (magnitude > cap) magnitude = cap;
  }
  // T is narrower than 64 bits: the value fits it iff it survives the round trip.
  const std::int64_t value = negative ? -magnitude : magnitude;
  // For uint8_t, 300 narrows to 44 and is refused; for int8_t, -128 survives and 128 does not. A
  // capped magnitude has its low 40 bits zero, narrows to 0 and is refused as well.
  if (static_cast<std::int64_t>(static_cast<T>(value)) != value) return none;
  return static_cast<T>(value);
}

template <class T>
Optional<T> parse_number(TextView text) {
  if constexpr (std::same_as<T, double>) {
    return parse_float(text);
  } else {
    return parse_integer<T>(text);
  }
}

}  // namespace

template <class T>
MacroResult<std::pair<Span, T>> consume_number(TextView component, Cursor& cursor) {
  // Takes the token off the cursor before looking at it, so it is gone even when the call fails.
  Optional<TokenTree> tree = cursor.next();
  if (!tree) return Error(UnexpectedEndOfInput{});
  const proc_macro::Literal* literal = tree->as_literal();
  if (literal == nullptr) return Error(UnexpectedToken{std::move(*tree)});

  const Span span = literal->span();
  const TextView text = literal->to_string();
  // Underscores are dropped wherever they stand, so `1_000` reads as 1000. A type suffix is not
  // removed, and an integer such as `5u8` fails at the `u`.
  Text digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != '_') digits.push_back(c);
  }

  Optional<T> value = parse_number<T>(digits);
  // Reports the literal as written, underscores included, not the stripped digits.
  if (!value) return Error(InvalidComponent{component, Text(text), span, span});
  return std::pair{span, *value};
}

// The template is defined in this source file, so other files can link only against the types
// instantiated here; a new number type needs its own line.
template MacroResult<std::pair<Span, std::int8_t>> consume_number(TextView, Cursor&);
template MacroResult<std::pair<Span, std::uint8_t>> consume_number(TextView, Cursor&);
template MacroResult<std::pair<Span, std::uint16_t>> consume_number(TextView, Cursor&);
template MacroResult<std::pair<Span, std::int32_t>> consume_number(TextView, Cursor&);
template MacroResult<std::pair<Span, double>> consume_number(TextView, Cursor&);

// Takes the cursor by value, so the caller's position does not change.
MacroResult<std::pair<Span, Vector<std::uint8_t>>> get_string_literal(Cursor cursor) {
  Optional<TokenTree> first = cursor.next();
  // Checked before the first token's kind: with two tokens the error points at the second, even if
  // the first is not a string.
  if (const TokenTree* second = cursor.peek()) return Error(UnexpectedToken{*second});
  if (!first) return Error(ExpectedStringLiteral{});
  if (const proc_macro::Literal* literal = first->as_literal()) return string_literal::parse(*literal);
  return Error(ExpectedStringLiteral{first->span(), first->span()});
}

}  // namespace zendal_macros
