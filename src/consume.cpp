/*
 * Takes punctuation, identifiers, numbers and string literals off a token cursor, or returns an
 * Error naming what stood there instead. The two matchers for punctuation and identifiers peek
 * first and advance only on a match, so after a failure the caller can try something else at the
 * same place. Reading a number takes the token before looking at it, so a failure there has used
 * it up. Number text loses its underscores and goes, by target type, to an integer or a float
 * parser; both answer malformed text with an empty optional, which becomes InvalidComponent.
 */
#include "src/consume.hpp"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <concepts>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "src/string_literal.hpp"

// Whether std::from_chars reads floats: libstdc++ from 11 and MSVC do; libc++
// did not for long (macOS).
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define ZENDAL_FLOAT_FROM_CHARS 1
#else
#define ZENDAL_FLOAT_FROM_CHARS 0
#endif

namespace zendal_macros {

MacroResult<Span> consume_punct(char c, Cursor& cursor) {
  const TokenTree* tree = cursor.peek();
  if (tree == nullptr) return Error(UnexpectedEndOfInput{});
  const proc_macro::Punct* punct = tree->as_punct();
  // The cursor keeps the tree, so the error gets a copy and the position stays where it was.
  if (punct == nullptr || punct->as_char() != c) return Error(UnexpectedToken{*tree});
  cursor.next();
  return punct->span();
}

MacroResult<Span> consume_any_ident(std::initializer_list<std::string_view> idents, Cursor& cursor) {
  const TokenTree* tree = cursor.peek();
  if (tree == nullptr) return Error(UnexpectedEndOfInput{});
  const proc_macro::Ident* ident = tree->as_ident();
  if (ident == nullptr || std::find(idents.begin(), idents.end(), ident->to_string()) == idents.end()) {
    return Error(UnexpectedToken{*tree});
  }
  // Read before next(), which moves out the tree that `ident` points into.
  const Span span = ident->span();
  cursor.next();
  return span;
}

namespace {

// Digits, '.', exponent: the shape a decimal float may have after its sign.
bool is_decimal_float(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  std::size_t mantissa_digits = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa_digits += digits();
  }
  // Digits on one side of the point are enough: "1." and ".5" pass, while "." and "e5" do not.
  if (mantissa_digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
    if (digits() == 0) return false;
  }
  // Leftover text refuses the whole, which keeps out a suffix as in "1.5f32" and forms such as
  // "inf" or "0x1p3" that strtod would read.
  return i == text.size();
}

#if ZENDAL_FLOAT_FROM_CHARS
// Whether a well-formed decimal float that the standard library reports as
// out of range is too large (rather than too small) for a double.
bool overflows(std::string_view text) {
  const std::size_t exponent_at = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, exponent_at);
  std::int64_t exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = text.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // The cap keeps the sum within 64 bits however many digits the exponent has, and is still far
    // outside a double's range.
    for (char d : digits) exponent = std::min<std::int64_t>(exponent * 10 + (d - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // The decimal exponent of the leading significant digit.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first_significant = mantissa.find_first_of("123456789");
  if (first_significant == std::string_view::npos) return false;  // zero never overflows
  // For "123.4" the point is at 3 and the first significant digit at 0, giving 2; for "0.05" they
  // are at 1 and 3, giving -2.
  const auto leading = first_significant < point ? static_cast<std::int64_t>(point - first_significant - 1)
                                                 : -static_cast<std::int64_t>(first_significant - point);
  // The sign alone decides, because the caller asks only about values out of range, and those lie
  // far from 1 on either side: "12e400" gives 401, "0.5e-400" gives -401.
  return exponent + leading > 0;
}
#endif

// The double nearest to a well-formed decimal float without sign (ties to
// even), infinity past the largest: std::from_chars where it reads floats,
// else strtod, which every supported C library rounds correctly, given the
// text with the locale's decimal point.
double nearest_double(std::string_view text) {
#if ZENDAL_FLOAT_FROM_CHARS
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports the same error for both ends of the range, so overflows() tells them apart;
  // too small a value becomes 0.0, not a failure.
  if (ec == std::errc::result_out_of_range) return overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
  if (ec != std::errc() || end != text.data() + text.size()) unreachable("a checked float did not parse");
  return value;
#else
  // strtod needs a terminating null, which a string_view does not promise.
  std::string copy(text);
  const char point = *std::localeconv()->decimal_point;
  std::replace(copy.begin(), copy.end(), '.', point);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);  // ±HUGE_VAL, an infinity, on overflow
  if (end != copy.c_str() + copy.size()) unreachable("a checked float did not parse");
  return value;
#endif
}

std::optional<double> parse_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // The sign comes off here because from_chars takes no leading '+'. A second sign, as in "+-1",
    // then fails the shape check.
    text.remove_prefix(1);
  }
  if (!is_decimal_float(text)) return std::nullopt;
  const double value = nearest_double(text);
  return negative ? -value : value;
}

template <std::integral T>
std::optional<T> parse_integer(std::string_view text) {
  bool negative = false;
  // For an unsigned T a '-' stays in the text and fails in the digit loop, so "-1" is refused, not
  // wrapped.
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The magnitude is accumulated in 64 bits and capped far past every T's
  // range, so any number of digits (leading zeros included) reads correctly.
  constexpr std::int64_t cap = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    magnitude = std::min<std::int64_t>(magnitude * 10 + (digit - '0'), cap);
  }
  // The negative side reaches one further: for int8_t the limits are 128 and 127, so "-128" is
  // read and "128" is not. The minimum is widened before it is negated, since its negation does
  // not fit in T.
  const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<T>::min()} : std::numeric_limits<T>::max();
  if (magnitude > limit) return std::nullopt;
  return static_cast<T>(negative ? -magnitude : magnitude);
}

template <class T>
std::optional<T> parse_number(std::string_view text) {
  // The choice must be made at compile time: parse_integer accepts integral types only and could
  // not be instantiated for double.
  if constexpr (std::same_as<T, double>) {
    return parse_float(text);
  } else {
    return parse_integer<T>(text);
  }
}

}  // namespace

template <class T>
MacroResult<std::pair<Span, T>> consume_number(std::string_view component, Cursor& cursor) {
  std::optional<TokenTree> tree = cursor.next();
  if (!tree) return Error(UnexpectedEndOfInput{});
  const proc_macro::Literal* literal = tree->as_literal();
  if (literal == nullptr) return Error(UnexpectedToken{std::move(*tree)});

  const Span span = literal->span();
  const std::string& text = literal->to_string();
  std::string digits;
  digits.reserve(text.size());
  // "1_000" becomes "1000". A type suffix or quotes stay in, so `5u8` and `"5"` fail as integers.
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != '_'; });

  std::optional<T> value = parse_number<T>(digits);
  // The error shows the literal as written, underscores included, not the filtered digits.
  if (!value) return Error(InvalidComponent{component, text, span, span});
  return std::pair{span, *value};
}

// The template's body is visible in this file only, so each type that other files ask for needs a
// line here; without one the call does not link.
template MacroResult<std::pair<Span, std::int8_t>> consume_number(std::string_view, Cursor&);
template MacroResult<std::pair<Span, std::uint8_t>> consume_number(std::string_view, Cursor&);
template MacroResult<std::pair<Span, std::uint16_t>> consume_number(std::string_view, Cursor&);
template MacroResult<std::pair<Span, std::int32_t>> consume_number(std::string_view, Cursor&);
template MacroResult<std::pair<Span, double>> consume_number(std::string_view, Cursor&);

MacroResult<std::pair<Span, std::vector<std::uint8_t>>> get_string_literal(Cursor cursor) {
  std::optional<TokenTree> first = cursor.next();
  // Tested before the first token is judged, so for two tokens the second is reported whatever the
  // first is.
  if (const TokenTree* second = cursor.peek()) return Error(UnexpectedToken{*second});
  // Empty input has no token to point at, so the error carries no spans and is placed at the
  // invocation.
  if (!first) return Error(ExpectedStringLiteral{});
  if (const proc_macro::Literal* literal = first->as_literal()) return string_literal::parse(*literal);
  return Error(ExpectedStringLiteral{first->span(), first->span()});
}

}  // namespace zendal_macros
