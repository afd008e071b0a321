// The source lexer in three layers:
//   Scanner      one compiler token at a time, trivia included, with every
//                check the compiler's lexer makes (literals, escapes, prefixes);
//   TokenReader  trivia dropped, punctuation glued into operators, spacing;
//   lex          the proc_macro model, with groups built on an explicit stack;
//   lex_print_tokens  the printer's tokens of a group's inside.
#include "source/lexer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "proc_macro/utf8.hpp"
#include "source/unicode_tables.hpp"

namespace source {

namespace utf8 = proc_macro::utf8;

using proc_macro::TokenStream;
using proc_macro::TokenTree;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Punct;
using proc_macro::Literal;
using proc_macro::Span;
using proc_macro::Delimiter;
using proc_macro::Spacing;


// Named, so that nothing here meets another file's helpers when several
// sources are compiled as one unit.
namespace source_lexing {

namespace {

// What `peek_at` reads past the end of the range being lexed.
constexpr char32_t eof = 0x110000;

// ---------------------------------------------------------------------------
// Characters

// Pattern_White_Space.
bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_dec_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_id_start(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || c == '_';
  return c != eof && unicode::is_xid_start(c);
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || is_dec_digit(c) || c == '_';
  return c != eof && unicode::is_xid_continue(c);
}

bool is_emoji(char32_t c) { return c >= 0x80 && c != eof && unicode::is_emoji(c); }

// The value of a hexadecimal digit, or -1.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The compiler's single-character punctuation tokens.
bool is_punct_char(char32_t c) {
  constexpr std::string_view puncts = ";,.@#~?:$=!<>-&|+*/^%";
  return c < 0x80 && puncts.find(static_cast<char>(c)) != std::string_view::npos;
}

void append_unicode_escape(std::string& out, char32_t c) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
  out += '}';
}

// A character as the compiler's messages show it: printable ASCII as itself,
// anything else as `char::escape_default` writes it.
std::string escaped_char(char32_t c) {
  if (c == eof) c = 0;  // the compiler's lexer reads the end of input as NUL
  if (c >= 0x20 && c <= 0x7E) return std::string(1, static_cast<char>(c));
  if (c == '\t') return "\\t";
  if (c == '\r') return "\\r";
  if (c == '\n') return "\\n";
  std::string out;
  append_unicode_escape(out, c);
  return out;
}

// The text of a token as the compiler sees it: its source lines end in LF.
// (Identifiers and lifetimes are also put in NFC, as the compiler keeps them.)
std::string normalized(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Scanner

enum class TokenKind : std::uint8_t {
  Whitespace,
  Comment,   // not a doc comment
  LineDoc,
  BlockDoc,
  Ident,
  Lifetime,
  Literal,
  Punct,     // one character
  Open,
  Close,
  Error,
  End,
};

struct RawToken {
  TokenKind kind;
  ByteRange range;
  bool inner = false;  // an inner doc comment (`//!`, `/*!`)
  Delimiter delimiter = Delimiter::None;
};

// The quoted literal forms, for the checks of their contents.
enum class Quote : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

bool is_byte_quote(Quote quote) { return quote == Quote::Byte || quote == Quote::ByteStr; }

class Scanner {
 public:
  Scanner(std::string_view text, std::uint32_t begin, std::uint32_t end) : text_(text), pos_(begin), end_(end) {}

  RawToken next();
  const std::optional<LexError>& error() const noexcept { return error_; }

 private:
  // --- cursor
  char32_t peek_at(std::uint32_t pos) const {
    if (pos >= end_) return eof;
    auto b = static_cast<unsigned char>(text_[pos]);
    return b < 0x80 ? b : utf8::decode(text_, pos).c;
  }
  std::uint32_t after(std::uint32_t pos) const {
    if (pos >= end_) return end_;
    auto b = static_cast<unsigned char>(text_[pos]);
    return pos + (b < 0x80 ? 1 : utf8::decode(text_, pos).length);
  }
  char32_t first() const { return peek_at(pos_); }
  char32_t second() const { return peek_at(after(pos_)); }
  char32_t third() const { return peek_at(after(after(pos_))); }
  void bump() { pos_ = after(pos_); }
  template <class Pred>
  void eat_while(Pred pred) {
    while (pred(first())) bump();
  }
  std::string_view slice(std::uint32_t begin, std::uint32_t end) const { return text_.substr(begin, end - begin); }

  TokenKind fail(std::string message, ByteRange range) {
    if (!error_) error_ = LexError{std::move(message), range};
    return TokenKind::Error;
  }

  // --- token rules; each is entered with the token's first character consumed
  TokenKind token(std::uint32_t start);
  TokenKind line_comment(std::uint32_t start);
  TokenKind block_comment(std::uint32_t start);
  TokenKind after_r(std::uint32_t start);
  TokenKind after_b(std::uint32_t start);
  TokenKind after_c(std::uint32_t start);
  TokenKind ident_or_unknown_prefix(std::uint32_t start);
  TokenKind invalid_ident(std::uint32_t start);
  TokenKind raw_ident(std::uint32_t start);
  TokenKind lifetime_or_char(std::uint32_t start);
  TokenKind quoted_char(std::uint32_t start, Quote quote);
  TokenKind quoted_string(std::uint32_t start, Quote quote);
  TokenKind raw_string(std::uint32_t start, Quote quote);
  TokenKind number(std::uint32_t start, char32_t first_digit);
  bool eat_decimal_digits();
  bool eat_hex_digits();
  bool eat_float_exponent();
  void eat_literal_suffix();
  TokenKind suffixed_literal(bool contents_ok);

  // --- checks of what a token contains; false after reporting an error
  bool check_bare_cr(std::uint32_t begin, std::uint32_t end, const char* message);
  bool check_char_contents(Quote quote, ByteRange contents, ByteRange literal);
  bool check_string_contents(Quote quote, ByteRange contents);
  bool check_raw_contents(Quote quote, ByteRange contents);
  std::optional<std::uint32_t> escape(Quote quote, std::uint32_t start, std::uint32_t end);
  std::optional<std::uint32_t> hex_escape(Quote quote, std::uint32_t start, std::uint32_t pos, std::uint32_t end);
  std::optional<std::uint32_t> unicode_escape(Quote quote, std::uint32_t start, std::uint32_t pos,
                                              std::uint32_t end);
  bool check_integer_digits(std::uint32_t start, unsigned base, std::uint32_t suffix_start);

  std::string_view text_;
  std::uint32_t pos_;
  std::uint32_t end_;
  std::optional<LexError> error_;
  RawToken current_{TokenKind::End, {0, 0}};
  std::uint32_t suffix_start_ = 0;
};

RawToken Scanner::next() {
  if (error_ || pos_ >= end_) return {error_ ? TokenKind::Error : TokenKind::End, {end_, end_}};
  std::uint32_t start = pos_;
  current_ = RawToken{TokenKind::End, {start, start}};
  bump();
  current_.kind = token(start);
  current_.range.end = pos_;
  return current_;
}

// Any token, chosen by its first character.
TokenKind Scanner::token(std::uint32_t start) {
  char32_t c = peek_at(start);
  if (is_whitespace(c)) {
    eat_while(is_whitespace);
    return TokenKind::Whitespace;
  }
  switch (c) {
    case '/':
      if (first() == '/') return line_comment(start);
      if (first() == '*') return block_comment(start);
      return TokenKind::Punct;
    case 'r': return after_r(start);
    case 'b': return after_b(start);
    case 'c': return after_c(start);
    case '\'': return lifetime_or_char(start);
    case '"': return quoted_string(start, Quote::Str);
    case '(': current_.delimiter = Delimiter::Parenthesis; return TokenKind::Open;
    case '{': current_.delimiter = Delimiter::Brace; return TokenKind::Open;
    case '[': current_.delimiter = Delimiter::Bracket; return TokenKind::Open;
    case ')': current_.delimiter = Delimiter::Parenthesis; return TokenKind::Close;
    case '}': current_.delimiter = Delimiter::Brace; return TokenKind::Close;
    case ']': current_.delimiter = Delimiter::Bracket; return TokenKind::Close;
    default: break;
  }
  if (is_dec_digit(c)) return number(start, c);
  if (is_id_start(c)) return ident_or_unknown_prefix(start);
  if (is_punct_char(c)) return TokenKind::Punct;
  if (is_emoji(c)) return invalid_ident(start);
  eat_while([c](char32_t next) { return next == c; });  // one error for a run of the same character
  return fail("unknown start of token: " + escaped_char(c), {start, pos_});
}

// `//` consumed up to the first `/`. Runs to the end of the line; `///`
// (not `////`) and `//!` are doc comments.
TokenKind Scanner::line_comment(std::uint32_t start) {
  bump();
  bool outer = first() == '/' && second() != '/';
  bool inner = first() == '!';
  std::size_t newline = slice(pos_, end_).find('\n');
  pos_ = newline == std::string_view::npos ? end_ : pos_ + static_cast<std::uint32_t>(newline);
  if (pos_ < end_ && pos_ > start && text_[pos_ - 1] == '\r') --pos_;  // the CR of a CRLF is no part of it
  if (!outer && !inner) return TokenKind::Comment;
  if (!check_bare_cr(start, pos_, "bare CR not allowed in doc-comment")) return TokenKind::Error;
  current_.inner = inner;
  return TokenKind::LineDoc;
}

// `/*` consumed up to the `/`. Block comments nest; `/**` (not `/***` or
// `/**/`) and `/*!` are doc comments.
TokenKind Scanner::block_comment(std::uint32_t start) {
  bump();
  bool outer = first() == '*' && second() != '*' && second() != '/';
  bool inner = first() == '!';
  for (int depth = 1; depth > 0;) {
    char32_t c = first();
    if (c == eof) {
      const char* what = outer || inner ? "unterminated block doc-comment" : "unterminated block comment";
      return fail(what, {start, end_});
    }
    bump();
    if (c == '/' && first() == '*') {
      bump();
      ++depth;
    } else if (c == '*' && first() == '/') {
      bump();
      --depth;
    }
  }
  if (!outer && !inner) return TokenKind::Comment;
  if (!check_bare_cr(start, pos_, "bare CR not allowed in block doc-comment")) return TokenKind::Error;
  current_.inner = inner;
  return TokenKind::BlockDoc;
}

// `r` consumed: a raw identifier, a raw string or an identifier.
TokenKind Scanner::after_r(std::uint32_t start) {
  if (first() == '#' && is_id_start(second())) return raw_ident(start);
  if (first() == '#' || first() == '"') return raw_string(start, Quote::Str);
  return ident_or_unknown_prefix(start);
}

// `b` consumed: a byte, a byte string, a raw byte string or an identifier.
TokenKind Scanner::after_b(std::uint32_t start) {
  if (first() == '\'') {
    bump();
    return quoted_char(start, Quote::Byte);
  }
  if (first() == '"') {
    bump();
    return quoted_string(start, Quote::ByteStr);
  }
  if (first() == 'r' && (second() == '"' || second() == '#')) {
    bump();
    return raw_string(start, Quote::ByteStr);
  }
  return ident_or_unknown_prefix(start);
}

// `c` consumed: a C string, a raw C string or an identifier.
TokenKind Scanner::after_c(std::uint32_t start) {
  if (first() == '"') {
    bump();
    return quoted_string(start, Quote::CStr);
  }
  if (first() == 'r' && (second() == '"' || second() == '#')) {
    bump();
    return raw_string(start, Quote::CStr);
  }
  return ident_or_unknown_prefix(start);
}

// The start of an identifier consumed. An identifier directly followed by
// `#`, `"` or `'` is a reserved prefix.
TokenKind Scanner::ident_or_unknown_prefix(std::uint32_t start) {
  eat_while(is_id_continue);
  char32_t c = first();
  if (c == '#' || c == '"' || c == '\'') {
    return fail("prefix `" + std::string(slice(start, pos_)) + "` is unknown", {start, pos_});
  }
  if (is_emoji(c)) return invalid_ident(start);
  return TokenKind::Ident;
}

// Part of an identifier that contains an emoji consumed.
TokenKind Scanner::invalid_ident(std::uint32_t start) {
  eat_while([](char32_t c) { return is_id_continue(c) || is_emoji(c) || c == 0x200D; });
  return fail("identifiers cannot contain emoji: `" + std::string(slice(start, pos_)) + "`", {start, pos_});
}

// Names that are never raw: `r#_`, `r#crate`, ...
bool cannot_be_raw(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

// `r` consumed, `#` and an identifier start next.
TokenKind Scanner::raw_ident(std::uint32_t start) {
  bump();
  bump();
  eat_while(is_id_continue);
  std::string_view name = slice(start + 2, pos_);
  if (cannot_be_raw(name)) return fail("`" + std::string(name) + "` cannot be a raw identifier", {start, pos_});
  return TokenKind::Ident;
}

// `'` consumed: a lifetime (`'a`, `'r#a`) or a character literal (`'a'`, `'\n'`).
TokenKind Scanner::lifetime_or_char(std::uint32_t start) {
  bool can_be_lifetime = second() != '\'' && (is_id_start(first()) || is_dec_digit(first()));
  if (!can_be_lifetime) return quoted_char(start, Quote::Char);
  bool raw = first() == 'r' && second() == '#' && is_id_start(third());
  bool starts_with_number = is_dec_digit(first());
  if (raw) {
    bump();
    bump();
  }
  bump();
  eat_while(is_id_continue);
  if (first() == '\'') {  // `'ab'`: a character literal, checked as one
    std::uint32_t contents_end = pos_;
    bump();
    ByteRange literal{start, pos_};
    eat_literal_suffix();
    return suffixed_literal(check_char_contents(Quote::Char, {start + 1, contents_end}, literal));
  }
  if (raw) {
    std::string_view name = slice(start + 3, pos_);
    if (cannot_be_raw(name)) return fail("`" + std::string(name) + "` cannot be a raw lifetime", {start, pos_});
    return TokenKind::Lifetime;
  }
  if (first() == '#' && !starts_with_number) {
    return fail("prefix `" + std::string(slice(start, pos_)) + "` is unknown", {start, pos_});
  }
  if (starts_with_number) return fail("lifetimes cannot start with a number", {start, pos_});
  return TokenKind::Lifetime;
}

// The opening `'` (after any prefix) consumed. The literal ends at the next
// `'`, and is unterminated at a `/`, at a line break not followed by `'`, or
// at the end of the text.
TokenKind Scanner::quoted_char(std::uint32_t start, Quote quote) {
  std::uint32_t contents_begin = pos_;
  bool terminated = false;
  if (second() == '\'' && first() != '\\') {
    bump();
    bump();
    terminated = true;
  } else {
    for (;;) {
      char32_t c = first();
      if (c == '\'') {
        bump();
        terminated = true;
        break;
      }
      if (c == '/' || c == eof || (c == '\n' && second() != '\'')) break;
      if (c == '\\') bump();
      bump();
    }
  }
  if (!terminated) {
    if (quote == Quote::Byte) return fail("unterminated byte constant", {start + 1, pos_});
    return fail("unterminated character literal", {start, pos_});
  }
  ByteRange literal{start, pos_};
  eat_literal_suffix();
  return suffixed_literal(check_char_contents(quote, {contents_begin, literal.end - 1}, literal));
}

// The opening `"` (after any prefix) consumed; `\"` and `\\` do not end it.
TokenKind Scanner::quoted_string(std::uint32_t start, Quote quote) {
  std::uint32_t contents_begin = pos_;
  for (;;) {
    char32_t c = first();
    if (c == eof) {
      if (quote == Quote::Str) return fail("unterminated double quote string", {start, end_});
      if (quote == Quote::ByteStr) return fail("unterminated double quote byte string", {start + 1, end_});
      return fail("unterminated C string", {start + 1, end_});
    }
    bump();
    if (c == '"') break;
    if (c == '\\' && (first() == '\\' || first() == '"')) bump();
  }
  std::uint32_t contents_end = pos_ - 1;
  eat_literal_suffix();
  return suffixed_literal(check_string_contents(quote, {contents_begin, contents_end}));
}

// The prefix (`r`, `br`, `cr`) consumed: up to 255 `#`, `"`, the contents,
// then `"` and as many `#`.
TokenKind Scanner::raw_string(std::uint32_t start, Quote quote) {
  std::uint32_t hashes_begin = pos_;
  eat_while([](char32_t c) { return c == '#'; });
  std::uint32_t hashes = pos_ - hashes_begin;
  char32_t c = first();
  bump();
  if (c != '"') {
    return fail("found invalid character; only `#` is allowed in raw string delimitation: " + escaped_char(c),
                {start, pos_});
  }
  std::uint32_t contents_begin = pos_;
  std::uint32_t contents_end;
  for (;;) {
    std::size_t quote_pos = slice(pos_, end_).find('"');
    if (quote_pos == std::string_view::npos) {
      pos_ = end_;
      return fail("unterminated raw string", {start, start});
    }
    contents_end = pos_ + static_cast<std::uint32_t>(quote_pos);
    pos_ = contents_end + 1;
    std::uint32_t closing = 0;
    while (closing < hashes && first() == '#') {
      bump();
      ++closing;
    }
    if (closing == hashes) break;
  }
  if (hashes > 255) {
    return fail("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found " +
                    std::to_string(hashes),
                {start, pos_});
  }
  eat_literal_suffix();
  return suffixed_literal(check_raw_contents(quote, {contents_begin, contents_end}));
}

// The first digit consumed: an integer (decimal, `0x`, `0o`, `0b`) or a
// float (`1.`, `1.5`, `1e10`), then any suffix. `1.` is a float only when no
// `.` or identifier follows, so `1..2` and `1.foo()` stay apart.
TokenKind Scanner::number(std::uint32_t start, char32_t first_digit) {
  unsigned base = 10;
  bool empty_int = false;
  bool is_float = false;
  bool empty_exponent = false;
  bool fraction_possible = true;
  if (first_digit == '0') {
    char32_t c = first();
    if (c == 'b' || c == 'o') {
      base = c == 'b' ? 2 : 8;
      bump();
      empty_int = !eat_decimal_digits();
    } else if (c == 'x') {
      base = 16;
      bump();
      empty_int = !eat_hex_digits();
    } else if (is_dec_digit(c) || c == '_') {
      eat_decimal_digits();
    } else if (c != '.' && c != 'e' && c != 'E') {
      fraction_possible = false;
    }
  } else {
    eat_decimal_digits();
  }
  if (!empty_int && fraction_possible) {
    if (first() == '.' && second() != '.' && !is_id_start(second())) {
      bump();
      is_float = true;
      if (is_dec_digit(first())) {
        eat_decimal_digits();
        if (first() == 'e' || first() == 'E') {
          bump();
          empty_exponent = !eat_float_exponent();
        }
      }
    } else if (first() == 'e' || first() == 'E') {
      bump();
      is_float = true;
      empty_exponent = !eat_float_exponent();
    }
  }
  std::uint32_t suffix_start = pos_;
  eat_literal_suffix();
  ByteRange token{start, pos_};
  ByteRange digits{start, suffix_start};
  if (empty_int) return fail("no valid digits found for number", digits);
  if (is_float) {
    if (empty_exponent) return fail("expected at least one digit in exponent", token);
    if (base == 16) return fail("hexadecimal float literal is not supported", digits);
    if (base == 8) return fail("octal float literal is not supported", digits);
    if (base == 2) return fail("binary float literal is not supported", digits);
    return TokenKind::Literal;
  }
  return check_integer_digits(start, base, suffix_start) ? TokenKind::Literal : TokenKind::Error;
}

// Decimal digits and underscores; whether there was a digit.
bool Scanner::eat_decimal_digits() {
  bool any = false;
  for (char32_t c = first(); c == '_' || is_dec_digit(c); c = first()) {
    any |= c != '_';
    bump();
  }
  return any;
}

bool Scanner::eat_hex_digits() {
  bool any = false;
  for (char32_t c = first(); c == '_' || hex_value(c) >= 0; c = first()) {
    any |= c != '_';
    bump();
  }
  return any;
}

// `e` consumed: an optional sign, then digits.
bool Scanner::eat_float_exponent() {
  if (first() == '-' || first() == '+') bump();
  return eat_decimal_digits();
}

// An identifier right after a literal is its suffix.
void Scanner::eat_literal_suffix() {
  suffix_start_ = pos_;
  if (!is_id_start(first())) return;
  bump();
  eat_while(is_id_continue);
}

// A quoted literal whose suffix has been eaten: an error if its contents
// were, or if the suffix is a lone `_`.
TokenKind Scanner::suffixed_literal(bool contents_ok) {
  if (!contents_ok) return TokenKind::Error;
  if (slice(suffix_start_, pos_) == "_") return fail("underscore literal suffix is not allowed", {suffix_start_, pos_});
  return TokenKind::Literal;
}

// Binary and octal literals are lexed with decimal digits; the first digit
// too large for the base is an error.
bool Scanner::check_integer_digits(std::uint32_t start, unsigned base, std::uint32_t suffix_start) {
  if (base != 2 && base != 8) return true;
  for (std::uint32_t i = start + 2; i < suffix_start; ++i) {
    char c = text_[i];
    if (c != '_' && static_cast<unsigned>(c - '0') >= base) {
      fail("invalid digit for a base " + std::to_string(base) + " literal", {i, i + 1});
      return false;
    }
  }
  return true;
}

// A CR is allowed only as part of a CRLF line break.
bool Scanner::check_bare_cr(std::uint32_t begin, std::uint32_t end, const char* message) {
  std::string_view token = slice(begin, end);
  for (std::size_t i = token.find('\r'); i != std::string_view::npos; i = token.find('\r', i + 1)) {
    auto at = static_cast<std::uint32_t>(begin + i);
    if (peek_at(at + 1) != '\n') {
      fail(message, {at, at + 1});
      return false;
    }
  }
  return true;
}

// A character or byte literal holds exactly one character or escape;
// `'`, line breaks and tabs must be escaped.
bool Scanner::check_char_contents(Quote quote, ByteRange contents, ByteRange literal) {
  if (contents.begin == contents.end) {
    fail("empty character literal", {contents.begin, contents.begin});
    return false;
  }
  std::uint32_t pos = contents.begin;
  char32_t c = peek_at(pos);
  if (c == '\\') {
    std::optional<std::uint32_t> next = escape(quote, pos, contents.end);
    if (!next) return false;
    pos = *next;
  } else {
    std::uint32_t next = after(pos);
    if (c == '\'' || c == '\n' || c == '\t' || c == '\r') {
      // A bare CR is reported as in a character literal, even in a byte literal.
      const char* what = quote == Quote::Byte && c != '\r' ? "byte" : "character";
      fail(std::string(what) + " constant must be escaped: `" + escaped_char(c) + "`", {pos, next});
      return false;
    }
    if (quote == Quote::Byte && c >= 0x80) {
      fail("non-ASCII character in byte literal", {pos, next});
      return false;
    }
    pos = next;
  }
  if (pos < contents.end) {
    fail("character literal may only contain one codepoint", literal);
    return false;
  }
  return true;
}

// Escapes in strings, byte strings and C strings; no bare CR, no non-ASCII
// character in a byte string, no NUL in a C string.
bool Scanner::check_string_contents(Quote quote, ByteRange contents) {
  std::uint32_t pos = contents.begin;
  while (pos < contents.end) {
    auto b = static_cast<unsigned char>(text_[pos]);
    if (b >= 0x20 && b < 0x80 && b != '\\') {  // the common case
      ++pos;
      continue;
    }
    if (b == '\\') {
      std::optional<std::uint32_t> next = escape(quote, pos, contents.end);
      if (!next) return false;
      pos = *next;
      continue;
    }
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    const char* message = nullptr;
    if (c == '\r' && peek_at(next) != '\n') message = "bare CR not allowed in string, use `\\r` instead";
    if (c >= 0x80 && is_byte_quote(quote)) message = "non-ASCII character in byte string literal";
    if (c == 0 && quote == Quote::CStr) message = "null characters in C string literals are not supported";
    if (message != nullptr) {
      fail(message, {pos, next});
      return false;
    }
    pos = next;
  }
  return true;
}

// Raw strings take their contents as written, but for the same three rules.
bool Scanner::check_raw_contents(Quote quote, ByteRange contents) {
  for (std::uint32_t pos = contents.begin; pos < contents.end;) {
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    const char* message = nullptr;
    if (c == '\r' && peek_at(next) != '\n') message = "bare CR not allowed in raw string";
    if (c >= 0x80 && is_byte_quote(quote)) message = "non-ASCII character in raw byte string literal";
    if (c == 0 && quote == Quote::CStr) message = "null characters in C string literals are not supported";
    if (message != nullptr) {
      fail(message, {pos, next});
      return false;
    }
    pos = next;
  }
  return true;
}

// One escape starting at the backslash `start`, inside contents ending at
// `end`; where it stops, or nullopt after reporting an error.
std::optional<std::uint32_t> Scanner::escape(Quote quote, std::uint32_t start, std::uint32_t end) {
  std::uint32_t pos = start + 1;
  char32_t c = pos < end ? peek_at(pos) : eof;
  std::uint32_t next = after(pos);
  switch (c) {
    case 'n': case 'r': case 't': case '\\': case '\'': case '"': return next;
    case '0':
      if (quote == Quote::CStr) {
        fail("null characters in C string literals are not supported", {start, next});
        return std::nullopt;
      }
      return next;
    case 'x': return hex_escape(quote, start, next, end);
    case 'u': return unicode_escape(quote, start, next, end);
    default: break;
  }
  bool line_break = c == '\n' || (c == '\r' && peek_at(next) == '\n');
  if (line_break && quote != Quote::Char && quote != Quote::Byte) {
    // A line continuation: the break and the whitespace after it are skipped.
    while (pos < end && (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\n' || text_[pos] == '\r')) ++pos;
    return pos;
  }
  fail("unknown character escape: `" + escaped_char(c) + "`", {pos, next});
  return std::nullopt;
}

// `\x` consumed up to `pos`: exactly two hex digits; at most 0x7F outside
// byte and C strings, and not NUL in a C string.
std::optional<std::uint32_t> Scanner::hex_escape(Quote quote, std::uint32_t start, std::uint32_t pos,
                                                 std::uint32_t end) {
  unsigned value = 0;
  for (int i = 0; i < 2; ++i) {
    if (pos >= end) {
      fail("numeric character escape is too short", {start, end});
      return std::nullopt;
    }
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (hex_value(c) < 0) {
      fail("invalid character in numeric character escape: `" + escaped_char(c) + "`", {pos, next});
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(hex_value(c));
    pos = next;
  }
  if (value > 0x7F && (quote == Quote::Char || quote == Quote::Str)) {
    fail("out of range hex escape", {start, pos});
    return std::nullopt;
  }
  if (value == 0 && quote == Quote::CStr) {
    fail("null characters in C string literals are not supported", {start, pos});
    return std::nullopt;
  }
  return pos;
}

// `\u` consumed up to `pos`: `{`, one to six hex digits (underscores
// allowed after the first), `}`; a scalar value; never in a byte literal.
std::optional<std::uint32_t> Scanner::unicode_escape(Quote quote, std::uint32_t start, std::uint32_t pos,
                                                     std::uint32_t end) {
  auto error = [&](const std::string& message, ByteRange range) -> std::optional<std::uint32_t> {
    fail(message, range);
    return std::nullopt;
  };
  if (pos >= end) return error("incorrect unicode escape sequence", {start, pos});
  if (peek_at(pos) != '{') return error("incorrect unicode escape sequence", {start, after(pos)});
  pos = after(pos);
  std::uint32_t value = 0;
  int digits = 0;
  for (;;) {
    if (pos >= end) return error("unterminated unicode escape", {start, end});
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (digits == 0 && c == '_') return error("invalid start of unicode escape: `_`", {pos, next});
    if (digits == 0 && c == '}') return error("empty unicode escape", {start, next});
    if (c == '}') {
      pos = next;
      break;
    }
    if (c != '_') {
      if (hex_value(c) < 0) {
        return error("invalid character in unicode escape: `" + escaped_char(c) + "`", {pos, next});
      }
      if (++digits <= 6) value = value * 16 + static_cast<std::uint32_t>(hex_value(c));
    }
    pos = next;
  }
  if (digits > 6) return error("overlong unicode escape", {start, pos});
  if (is_byte_quote(quote)) return error("unicode escape in byte string", {start, pos});
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return error("invalid unicode character escape", {start, pos});
  }
  if (value == 0 && quote == Quote::CStr) {
    return error("null characters in C string literals are not supported", {start, pos});
  }
  return pos;
}

// ---------------------------------------------------------------------------
// TokenReader

// A token as the compiler's token trees hold it: punctuation glued into
// operators, with the compiler's spacing.
struct Token {
  TokenKind kind;
  ByteRange range;
  bool inner;
  Delimiter delimiter;
  PrintSpacing spacing;
};

bool is_trivia(TokenKind kind) { return kind == TokenKind::Whitespace || kind == TokenKind::Comment; }

class TokenReader {
 public:
  TokenReader(std::string_view text, std::uint32_t begin, std::uint32_t end)
      : text_(text), scanner_(text, begin, end), lookahead_(scanner_.next()) {}

  Token next();
  const std::optional<LexError>& error() const noexcept { return scanner_.error(); }

 private:
  RawToken take() {
    RawToken token = lookahead_;
    lookahead_ = scanner_.next();
    return token;
  }
  // How a token relates to what follows it.
  PrintSpacing spacing_before_lookahead() const {
    if (lookahead_.kind == TokenKind::Punct) return PrintSpacing::Joint;
    if (is_trivia(lookahead_.kind) || lookahead_.kind == TokenKind::End || lookahead_.kind == TokenKind::Error) {
      return PrintSpacing::Alone;
    }
    return PrintSpacing::JointHidden;
  }

  std::string_view text_;
  Scanner scanner_;
  RawToken lookahead_;
};

Token TokenReader::next() {
  RawToken token = take();
  while (is_trivia(token.kind)) token = take();
  if (token.kind == TokenKind::Punct) {
    while (lookahead_.kind == TokenKind::Punct &&
           glues(text_.substr(token.range.begin, token.range.end - token.range.begin),
                 text_[lookahead_.range.begin])) {
      token.range.end = take().range.end;
    }
  }
  return {token.kind, token.range, token.inner, token.delimiter, spacing_before_lookahead()};
}

// ---------------------------------------------------------------------------
// The proc_macro model

char delimiter_char(Delimiter delimiter, bool open) {
  switch (delimiter) {
    case Delimiter::Parenthesis: return open ? '(' : ')';
    case Delimiter::Brace: return open ? '{' : '}';
    case Delimiter::Bracket: return open ? '[' : ']';
    case Delimiter::None: break;
  }
  return ' ';
}

// Where lexing starts: after a byte order mark and a shebang line. `#!`
// followed (past whitespace and comments) by `[` is an inner attribute instead.
std::uint32_t skip_preamble(std::string_view text) {
  std::uint32_t begin = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (text.substr(begin).substr(0, 2) != "#!") return begin;
  Scanner scanner(text, begin + 2, static_cast<std::uint32_t>(text.size()));
  RawToken token = scanner.next();
  while (is_trivia(token.kind)) token = scanner.next();
  if (token.kind == TokenKind::Open && token.delimiter == Delimiter::Bracket) return begin;
  std::size_t newline = text.find('\n', begin);
  return newline == std::string_view::npos ? static_cast<std::uint32_t>(text.size())
                                           : static_cast<std::uint32_t>(newline);
}

class StreamBuilder {
 public:
  explicit StreamBuilder(SourceMap& map) : map_(map), text_(map.text()) { frames_.push_back({}); }

  LexResult run(std::uint32_t begin);

 private:
  struct Frame {
    Delimiter delimiter = Delimiter::None;
    std::uint32_t open = 0;
    TokenStream stream;
  };

  void push(TokenTree tree) { frames_.back().stream.push(std::move(tree)); }
  std::string_view slice(ByteRange range) const { return text_.substr(range.begin, range.end - range.begin); }
  void punct(const Token& token);
  void lifetime(const Token& token);
  void doc_comment(const Token& token);
  std::optional<LexError> close(const Token& token);

  SourceMap& map_;
  std::string_view text_;
  std::vector<Frame> frames_;
};

LexResult StreamBuilder::run(std::uint32_t begin) {
  TokenReader reader(text_, begin, static_cast<std::uint32_t>(text_.size()));
  for (;;) {
    Token token = reader.next();
    switch (token.kind) {
      case TokenKind::End: {
        if (frames_.size() > 1) {
          auto end = static_cast<std::uint32_t>(text_.size());
          return {{}, LexError{"this file contains an unclosed delimiter", {end, end}}};
        }
        return {std::move(frames_.back().stream), std::nullopt};
      }
      case TokenKind::Error: return {{}, reader.error()};
      case TokenKind::Ident: push(Ident(unicode::nfc(slice(token.range)), map_.make_span(token.range))); break;
      case TokenKind::Literal:
        push(Literal::from_source(normalized(slice(token.range)), map_.make_span(token.range)));
        break;
      case TokenKind::Lifetime: lifetime(token); break;
      case TokenKind::Punct: punct(token); break;
      case TokenKind::LineDoc:
      case TokenKind::BlockDoc: doc_comment(token); break;
      case TokenKind::Open: frames_.push_back({token.delimiter, token.range.begin, {}}); break;
      case TokenKind::Close:
        if (std::optional<LexError> error = close(token)) return {{}, std::move(error)};
        break;
      case TokenKind::Whitespace:
      case TokenKind::Comment: break;  // the reader drops them
    }
  }
}

// One Punct per character: Joint inside an operator, and at its end when
// punctuation follows directly.
void StreamBuilder::punct(const Token& token) {
  for (std::uint32_t i = token.range.begin; i < token.range.end; ++i) {
    bool last = i + 1 == token.range.end;
    Spacing spacing = !last || token.spacing == PrintSpacing::Joint ? Spacing::Joint : Spacing::Alone;
    Punct punct(text_[i], spacing);
    punct.set_span(map_.make_span({i, i + 1}));
    push(punct);
  }
}

// `'a` is a Joint `'` and the identifier `a`, both with the lifetime's span.
void StreamBuilder::lifetime(const Token& token) {
  Span span = map_.make_span(token.range);
  Punct punct('\'', Spacing::Joint);
  punct.set_span(span);
  push(punct);
  push(Ident(unicode::nfc(slice({token.range.begin + 1, token.range.end})), span));
}

// `/// text` is `# [doc = " text"]`, `//! text` is `# ! [doc = " text"]`,
// every token with the comment's span.
void StreamBuilder::doc_comment(const Token& token) {
  std::string_view comment = slice(token.range);
  std::string_view body = token.kind == TokenKind::LineDoc ? comment.substr(3) : comment.substr(3, comment.size() - 5);
  std::string contents = normalized(body);
  std::string literal = "\"";
  literal.reserve(contents.size() + 2);
  for (std::uint32_t i = 0; i < contents.size();) {
    const utf8::Decoded d = utf8::decode(contents, i);
    append_escape_debug(literal, d.c);
    i += d.length;
  }
  literal += '"';

  Span span = map_.make_span(token.range);
  auto punct = [span](char ch) {
    Punct p(ch, Spacing::Alone);
    p.set_span(span);
    return p;
  };
  push(punct('#'));
  if (token.inner) push(punct('!'));
  TokenStream attribute;
  attribute.push(Ident("doc", span));
  attribute.push(punct('='));
  attribute.push(Literal::from_source(std::move(literal), span));
  Group group(Delimiter::Bracket, std::move(attribute));
  group.set_span(span);
  push(std::move(group));
}

std::optional<LexError> StreamBuilder::close(const Token& token) {
  std::string ch(1, delimiter_char(token.delimiter, false));
  if (frames_.size() == 1) return LexError{"unexpected closing delimiter: `" + ch + "`", token.range};
  if (frames_.back().delimiter != token.delimiter) {
    return LexError{"mismatched closing delimiter: `" + ch + "`", token.range};
  }
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  Group group(frame.delimiter, std::move(frame.stream));
  group.set_span(map_.make_span({frame.open, token.range.end}));
  push(std::move(group));
  return std::nullopt;
}

PrintToken::Kind print_kind(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident: return PrintToken::Kind::Ident;
    case TokenKind::Lifetime: return PrintToken::Kind::Lifetime;
    case TokenKind::Literal: return PrintToken::Kind::Literal;
    case TokenKind::LineDoc: return PrintToken::Kind::LineDocComment;
    case TokenKind::BlockDoc: return PrintToken::Kind::BlockDocComment;
    case TokenKind::Open: return PrintToken::Kind::Open;
    case TokenKind::Close: return PrintToken::Kind::Close;
    default: return PrintToken::Kind::Punct;
  }
}

}  // namespace

LexResult lex_text(SourceMap& map) {
  std::string_view text = map.text();
  if (text.size() > UINT32_MAX - 1) {
    return {{}, LexError{"source text is too large", {0, 0}}};
  }
  if (std::optional<std::uint32_t> bad = utf8::first_invalid(text)) {
    return {{}, LexError{"stream did not contain valid UTF-8", {*bad, *bad + 1}}};
  }
  return StreamBuilder(map).run(skip_preamble(text));
}

std::vector<PrintToken> tokens_inside(std::string_view text, ByteRange group_range) {
  std::vector<PrintToken> tokens;
  if (group_range.end < group_range.begin + 2 || group_range.end > text.size()) return tokens;
  TokenReader reader(text, group_range.begin + 1, group_range.end - 1);
  for (Token token = reader.next(); token.kind != TokenKind::End && token.kind != TokenKind::Error;
       token = reader.next()) {
    PrintToken out{print_kind(token.kind), {}, token.delimiter, token.spacing};
    std::string_view written = text.substr(token.range.begin, token.range.end - token.range.begin);
    if (token.kind == TokenKind::Ident || token.kind == TokenKind::Lifetime) {
      out.text = unicode::nfc(written);
    } else if (token.kind != TokenKind::Open && token.kind != TokenKind::Close) {
      out.text = normalized(written);
    }
    tokens.push_back(std::move(out));
  }
  return tokens;
}

}  // namespace source_lexing

LexResult lex(SourceMap& map) { return source_lexing::lex_text(map); }

std::vector<PrintToken> lex_print_tokens(std::string_view text, ByteRange group_range) {
  return source_lexing::tokens_inside(text, group_range);
}

void append_escape_debug(std::string& out, char32_t c) {
  switch (c) {
    case '\0': out += "\\0"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    case '\'': out += "\\'"; return;
    default: break;
  }
  if (c < 0x80 ? (c < 0x20 || c == 0x7F) : (unicode::is_grapheme_extend(c) || unicode::is_not_printable(c))) {
    source_lexing::append_unicode_escape(out, c);
  } else {
    utf8::append(out, c);
  }
}

}  // namespace source
