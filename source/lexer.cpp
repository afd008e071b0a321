// The source lexer in three layers:
//   Scanner      one compiler token at a time, trivia included, with every
//                check the compiler's lexer makes (literals, escapes, prefixes),
//                each error reported as the compiler reports it and the token
//                it still makes (the messages are in lex_errors);
//   TokenReader  trivia dropped, punctuation glued into operators, spacing;
//   lex          the proc_macro model, with groups built on an explicit stack,
//                and delimiters that do not match recovered as the compiler does;
//   lex_print_tokens  the printer's tokens of a group's inside.
#include "source/lexer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "proc_macro/utf8.hpp"
#include "source/lex_errors.hpp"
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
using lex_errors::Mode;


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
  Whitespace,  // and characters that start no token, which the compiler skips
  Comment,     // not a doc comment
  LineDoc,
  BlockDoc,
  Ident,
  Lifetime,
  Literal,
  Punct,       // one character
  Open,
  Close,
  Error,       // an error the compiler stops at
  End,
};

struct RawToken {
  TokenKind kind;
  ByteRange range;
  bool inner = false;  // an inner doc comment (`//!`, `/*!`)
  Delimiter delimiter = Delimiter::None;
  std::uint32_t text_end = 0;  // a literal's text ends here: a `_` suffix is no part of it
};

// The quoted literal forms, for the checks of their contents.
enum class Quote : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

Mode mode_of(Quote quote, bool raw) {
  switch (quote) {
    case Quote::Char: return Mode::Char;
    case Quote::Byte: return Mode::Byte;
    case Quote::Str: return raw ? Mode::RawStr : Mode::Str;
    case Quote::ByteStr: return raw ? Mode::RawByteStr : Mode::ByteStr;
    case Quote::CStr: return raw ? Mode::RawCStr : Mode::CStr;
  }
  return Mode::Str;
}

// What the scanner reports besides tokens.
struct Findings {
  std::vector<LexError> errors;  // as the compiler reports them while lexing
  // Reported once every macro has run: identifiers with emoji (by name, in
  // NFC), then lifetimes that start with a digit.
  std::vector<std::pair<std::string, ByteRange>> emoji_identifiers;
  std::vector<ByteRange> numbered_lifetimes;
  bool stopped = false;  // at an error the compiler stops at
};

// Where an escape ends; whether it is valid.
struct Escape {
  std::uint32_t end;
  bool valid;
};

class Scanner {
 public:
  Scanner(std::string_view text, std::uint32_t begin, std::uint32_t end) : text_(text), pos_(begin), end_(end) {}

  RawToken next();
  Findings& findings() noexcept { return findings_; }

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

  void report(Diagnostic diagnostic) { findings_.errors.push_back({std::move(diagnostic), Stage::Lexing}); }
  TokenKind stop(Diagnostic diagnostic) {
    findings_.errors.push_back({std::move(diagnostic), Stage::Fatal});
    findings_.stopped = true;
    return TokenKind::Error;
  }
  lex_errors::Literal literal(Mode mode, ByteRange whole, ByteRange contents) const {
    return {text_, mode, whole, contents};
  }

  // --- token rules; each is entered with the token's first character consumed
  TokenKind token(std::uint32_t start);
  TokenKind unknown_char(std::uint32_t start, char32_t c);
  TokenKind line_comment(std::uint32_t start);
  TokenKind block_comment(std::uint32_t start);
  TokenKind after_r(std::uint32_t start);
  TokenKind after_b(std::uint32_t start);
  TokenKind after_c(std::uint32_t start);
  TokenKind ident_or_unknown_prefix(std::uint32_t start);
  TokenKind unknown_prefix(std::uint32_t start, TokenKind kind);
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
  TokenKind suffixed_literal();

  // --- checks of what a token contains, each error reported
  void check_bare_cr(std::uint32_t begin, std::uint32_t end, bool block);
  void check_char_contents(const lex_errors::Literal& literal);
  void check_string_contents(const lex_errors::Literal& literal);
  void check_raw_contents(const lex_errors::Literal& literal);
  Escape escape(const lex_errors::Literal& literal, std::uint32_t start);
  Escape hex_escape(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos);
  Escape unicode_escape(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos);
  Escape unicode_escape_value(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos);
  void check_integer_digits(std::uint32_t start, unsigned base, std::uint32_t suffix_start);

  std::string_view text_;
  std::uint32_t pos_;
  std::uint32_t end_;
  Findings findings_;
  RawToken current_{TokenKind::End, {0, 0}};
  std::uint32_t suffix_start_ = 0;
  bool drop_suffix_ = false;
  std::optional<std::uint32_t> last_lifetime_;  // the `'` of the last lifetime
  bool nbsp_reported_ = false;  // after one error, the compiler takes U+00A0 for whitespace
};

RawToken Scanner::next() {
  if (findings_.stopped || pos_ >= end_) return {findings_.stopped ? TokenKind::Error : TokenKind::End, {end_, end_}};
  std::uint32_t start = pos_;
  current_ = RawToken{TokenKind::End, {start, start}};
  drop_suffix_ = false;
  bump();
  current_.kind = token(start);
  current_.range.end = pos_;
  current_.text_end = drop_suffix_ ? suffix_start_ : pos_;
  if (current_.kind == TokenKind::Lifetime) last_lifetime_ = start;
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
  return unknown_char(start, c);
}

// A character that starts no token consumed: one error for a run of it,
// which the compiler then skips as whitespace.
TokenKind Scanner::unknown_char(std::uint32_t start, char32_t c) {
  if (c == 0xA0 && nbsp_reported_) return TokenKind::Whitespace;
  nbsp_reported_ |= c == 0xA0;
  std::size_t count = 1;
  for (; first() == c; ++count) bump();
  report(lex_errors::unknown_start({start, pos_}, c, count));
  return TokenKind::Whitespace;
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
  check_bare_cr(start, pos_, false);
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
    if (c == eof) return stop(lex_errors::unterminated_block_comment(text_, {start, end_}, outer || inner));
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
  check_bare_cr(start, pos_, true);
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
  if (c == '#' || c == '"' || c == '\'') return unknown_prefix(start, TokenKind::Ident);
  if (is_emoji(c)) return invalid_ident(start);
  return TokenKind::Ident;
}

// A reserved prefix consumed, up to the `#`, `"` or `'` after it: an error,
// and the token it is anyway. Before a `'` that may close a string opened
// as a lifetime's `'` on the same line, the compiler suggests double quotes.
TokenKind Scanner::unknown_prefix(std::uint32_t start, TokenKind kind) {
  std::optional<std::uint32_t> quote;
  if (first() == '\'' && third() != '\'' && last_lifetime_ &&
      slice(*last_lifetime_, pos_).find('\n') == std::string_view::npos) {
    quote = last_lifetime_;
  }
  report(lex_errors::unknown_prefix(text_, {start, pos_}, quote));
  return kind;
}

// Part of an identifier that contains an emoji consumed: an identifier,
// reported once expansion is over.
TokenKind Scanner::invalid_ident(std::uint32_t start) {
  eat_while([](char32_t c) { return is_id_continue(c) || is_emoji(c) || c == 0x200D; });
  findings_.emoji_identifiers.push_back({unicode::nfc(slice(start, pos_)), {start, pos_}});
  return TokenKind::Ident;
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
  if (cannot_be_raw(name)) report(lex_errors::cannot_be_raw({start, pos_}, name, false));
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
    ByteRange whole{start, pos_};
    eat_literal_suffix();
    check_char_contents(literal(Mode::Char, whole, {start + 1, contents_end}));
    return suffixed_literal();
  }
  if (raw) {
    std::string_view name = slice(start + 3, pos_);
    if (cannot_be_raw(name)) report(lex_errors::cannot_be_raw({start, pos_}, name, true));
    return TokenKind::Lifetime;
  }
  if (first() == '#' && !starts_with_number) return unknown_prefix(start, TokenKind::Lifetime);
  if (starts_with_number) findings_.numbered_lifetimes.push_back({start, pos_});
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
    const bool byte = quote == Quote::Byte;
    return stop(lex_errors::unterminated_char({byte ? start + 1 : start, pos_}, byte, last_lifetime_));
  }
  ByteRange whole{start, pos_};
  eat_literal_suffix();
  check_char_contents(literal(mode_of(quote, false), whole, {contents_begin, whole.end - 1}));
  return suffixed_literal();
}

// The opening `"` (after any prefix) consumed; `\"` and `\\` do not end it.
TokenKind Scanner::quoted_string(std::uint32_t start, Quote quote) {
  std::uint32_t contents_begin = pos_;
  for (;;) {
    char32_t c = first();
    if (c == eof) {
      const std::uint32_t begin = quote == Quote::Str ? start : start + 1;
      return stop(lex_errors::unterminated_string({begin, end_}, mode_of(quote, false)));
    }
    bump();
    if (c == '"') break;
    if (c == '\\' && (first() == '\\' || first() == '"')) bump();
  }
  ByteRange whole{start, pos_};
  eat_literal_suffix();
  check_string_contents(literal(mode_of(quote, false), whole, {contents_begin, whole.end - 1}));
  return suffixed_literal();
}

// The prefix (`r`, `br`, `cr`) consumed: up to 255 `#`, `"`, the contents,
// then `"` and as many `#`.
TokenKind Scanner::raw_string(std::uint32_t start, Quote quote) {
  std::uint32_t hashes_begin = pos_;
  eat_while([](char32_t c) { return c == '#'; });
  std::uint32_t hashes = pos_ - hashes_begin;
  char32_t c = first();
  bump();
  if (c != '"') return stop(lex_errors::raw_string_bad_start({start, pos_}, c == eof ? 0 : c));
  std::uint32_t contents_begin = pos_;
  std::uint32_t contents_end;
  std::optional<ByteRange> terminator;  // after the `"` followed by the most `#`, and those
  for (;;) {
    std::size_t quote_pos = slice(pos_, end_).find('"');
    if (quote_pos == std::string_view::npos) {
      pos_ = end_;
      return stop(lex_errors::unterminated_raw_string(start, hashes, terminator));
    }
    contents_end = pos_ + static_cast<std::uint32_t>(quote_pos);
    pos_ = contents_end + 1;
    std::uint32_t closing = 0;
    while (closing < hashes && first() == '#') {
      bump();
      ++closing;
    }
    if (closing == hashes) break;
    if (closing > (terminator ? terminator->end - terminator->begin : 0)) terminator = ByteRange{pos_ - closing, pos_};
  }
  if (hashes > 255) return stop(lex_errors::raw_string_too_many_hashes({start, pos_}, hashes));
  ByteRange whole{start, pos_};
  eat_literal_suffix();
  check_raw_contents(literal(mode_of(quote, true), whole, {contents_begin, contents_end}));
  return suffixed_literal();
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
  ByteRange digits{start, suffix_start};
  if (empty_int) {
    report(lex_errors::no_digits(digits));
  } else if (is_float) {
    if (empty_exponent) report(lex_errors::empty_exponent({start, pos_}));
    if (base != 10) report(lex_errors::float_in_base(digits, base));
  } else {
    check_integer_digits(start, base, suffix_start);
  }
  return TokenKind::Literal;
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

// A quoted literal whose suffix has been eaten: a lone `_` as its suffix is
// an error, and no part of the literal the compiler keeps.
TokenKind Scanner::suffixed_literal() {
  if (slice(suffix_start_, pos_) == "_") {
    report(lex_errors::underscore_suffix({suffix_start_, pos_}));
    drop_suffix_ = true;
  }
  return TokenKind::Literal;
}

// Binary and octal literals are lexed with decimal digits; each digit too
// large for the base is an error.
void Scanner::check_integer_digits(std::uint32_t start, unsigned base, std::uint32_t suffix_start) {
  if (base != 2 && base != 8) return;
  for (std::uint32_t i = start + 2; i < suffix_start; ++i) {
    char c = text_[i];
    if (c != '_' && static_cast<unsigned>(c - '0') >= base) report(lex_errors::invalid_digit({i, i + 1}, base));
  }
}

// A CR is allowed only as part of a CRLF line break.
void Scanner::check_bare_cr(std::uint32_t begin, std::uint32_t end, bool block) {
  std::string_view token = slice(begin, end);
  for (std::size_t i = token.find('\r'); i != std::string_view::npos; i = token.find('\r', i + 1)) {
    auto at = static_cast<std::uint32_t>(begin + i);
    if (peek_at(at + 1) != '\n') report(lex_errors::bare_cr_in_doc_comment({at, at + 1}, block));
  }
}

// A character or byte literal holds exactly one character or escape;
// `'`, line breaks and tabs must be escaped. One error at most.
void Scanner::check_char_contents(const lex_errors::Literal& literal) {
  const ByteRange contents = literal.contents;
  if (contents.begin == contents.end) return report(lex_errors::empty_char({contents.begin, contents.begin}));
  std::uint32_t pos = contents.begin;
  char32_t c = peek_at(pos);
  if (c == '\\') {
    const Escape escaped = escape(literal, pos);
    if (!escaped.valid) return;
    pos = escaped.end;
  } else {
    std::uint32_t next = after(pos);
    if (c == '\r') return report(lex_errors::bare_cr({pos, next}, literal.mode));
    if (c == '\'' || c == '\n' || c == '\t') return report(lex_errors::escape_only_char({pos, next}, c, literal.mode));
    if (literal.mode == Mode::Byte && c >= 0x80) return report(lex_errors::non_ascii_in_byte(literal, {pos, next}, c));
    pos = next;
  }
  if (pos < contents.end) report(lex_errors::more_than_one_char(literal));
}

// Escapes in strings, byte strings and C strings; no bare CR, no non-ASCII
// character in a byte string, no NUL in a C string. Every error is
// reported, each escape checked from where the one before it stopped.
void Scanner::check_string_contents(const lex_errors::Literal& literal) {
  std::uint32_t pos = literal.contents.begin;
  while (pos < literal.contents.end) {
    auto b = static_cast<unsigned char>(text_[pos]);
    if (b >= 0x20 && b < 0x80 && b != '\\') {  // the common case
      ++pos;
      continue;
    }
    if (b == '\\') {
      pos = escape(literal, pos).end;
      continue;
    }
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (c == '\r' && peek_at(next) != '\n') report(lex_errors::bare_cr({pos, next}, literal.mode));
    if (c >= 0x80 && literal.mode == Mode::ByteStr) report(lex_errors::non_ascii_in_byte(literal, {pos, next}, c));
    if (c == 0 && literal.mode == Mode::CStr) report(lex_errors::nul_in_c_string({pos, next}));
    pos = next;
  }
}

// Raw strings take their contents as written, but for the same three rules.
void Scanner::check_raw_contents(const lex_errors::Literal& literal) {
  for (std::uint32_t pos = literal.contents.begin; pos < literal.contents.end;) {
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (c == '\r' && peek_at(next) != '\n') report(lex_errors::bare_cr({pos, next}, literal.mode));
    if (c >= 0x80 && literal.mode == Mode::RawByteStr) report(lex_errors::non_ascii_in_byte(literal, {pos, next}, c));
    if (c == 0 && literal.mode == Mode::RawCStr) report(lex_errors::nul_in_c_string({pos, next}));
    pos = next;
  }
}

// One escape starting at the backslash `start`: where it stops, reading it
// as the compiler does, and whether it is valid (each error reported).
Escape Scanner::escape(const lex_errors::Literal& literal, std::uint32_t start) {
  const std::uint32_t end = literal.contents.end;
  std::uint32_t pos = start + 1;
  if (pos >= end) {
    report(lex_errors::trailing_backslash({start, pos}));
    return {pos, false};
  }
  char32_t c = peek_at(pos);
  std::uint32_t next = after(pos);
  switch (c) {
    case 'n': case 'r': case 't': case '\\': case '\'': case '"': return {next, true};
    case '0':
      if (literal.mode != Mode::CStr) return {next, true};
      report(lex_errors::nul_in_c_string({start, next}));
      return {next, false};
    case 'x': return hex_escape(literal, start, next);
    case 'u': return unicode_escape(literal, start, next);
    default: break;
  }
  bool line_break = c == '\n' || (c == '\r' && peek_at(next) == '\n');
  if (line_break && literal.mode != Mode::Char && literal.mode != Mode::Byte) {
    // A line continuation: the break and the whitespace after it are skipped.
    while (pos < end && (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\n' || text_[pos] == '\r')) ++pos;
    return {pos, true};
  }
  report(lex_errors::unknown_escape(literal, {pos, next}, c));
  return {next, false};
}

// `\x` consumed up to `pos`: exactly two hex digits; at most 0x7F outside
// byte and C strings, and not NUL in a C string.
Escape Scanner::hex_escape(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos) {
  const std::uint32_t end = literal.contents.end;
  unsigned value = 0;
  for (int i = 0; i < 2; ++i) {
    if (pos >= end) {
      report(lex_errors::hex_escape_too_short({start, end}));
      return {end, false};
    }
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (hex_value(c) < 0) {
      report(lex_errors::invalid_char_in_escape({pos, next}, c, true));
      return {next, false};
    }
    value = value * 16 + static_cast<unsigned>(hex_value(c));
    pos = next;
  }
  if (value > 0x7F && (literal.mode == Mode::Char || literal.mode == Mode::Str)) {
    const bool alone = start == literal.contents.begin && pos == end;
    report(lex_errors::hex_escape_out_of_range({start, pos}, slice(start, pos), value, alone));
    return {pos, false};
  }
  if (value == 0 && literal.mode == Mode::CStr) {
    report(lex_errors::nul_in_c_string({start, pos}));
    return {pos, false};
  }
  return {pos, true};
}

// `\u` consumed up to `pos`: `{`, then the value.
Escape Scanner::unicode_escape(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos) {
  const std::uint32_t end = literal.contents.end;
  if (pos < end && peek_at(pos) == '{') return unicode_escape_value(literal, start, after(pos));
  const std::uint32_t stopped = pos < end ? after(pos) : pos;
  std::uint32_t digits_end = pos;
  for (int i = 0; i < 6 && digits_end < end && hex_value(peek_at(digits_end)) >= 0; ++i) ++digits_end;
  report(lex_errors::unicode_escape_without_braces({start, stopped}, slice(pos, digits_end)));
  return {stopped, false};
}

// `\u{` consumed up to `pos`: one to six hex digits (underscores allowed
// after the first), `}`; a scalar value; never in a byte literal.
Escape Scanner::unicode_escape_value(const lex_errors::Literal& literal, std::uint32_t start, std::uint32_t pos) {
  const std::uint32_t end = literal.contents.end;
  auto fail = [this](Diagnostic diagnostic, std::uint32_t at) {
    report(std::move(diagnostic));
    return Escape{at, false};
  };
  std::uint32_t value = 0;
  int digits = 0;
  for (;;) {
    if (pos >= end) return fail(lex_errors::unicode_escape_unterminated({start, end}), end);
    char32_t c = peek_at(pos);
    std::uint32_t next = after(pos);
    if (digits == 0 && c == '_') return fail(lex_errors::unicode_escape_leading_underscore({pos, next}), next);
    if (digits == 0 && c == '}') return fail(lex_errors::unicode_escape_empty({start, next}), next);
    if (c == '}') {
      pos = next;
      break;
    }
    if (c != '_') {
      if (hex_value(c) < 0) return fail(lex_errors::invalid_char_in_escape({pos, next}, c, false), next);
      if (++digits <= 6) value = value * 16 + static_cast<std::uint32_t>(hex_value(c));
    }
    pos = next;
  }
  if (digits > 6) return fail(lex_errors::unicode_escape_overlong({start, pos}), pos);
  if (literal.mode == Mode::Byte || literal.mode == Mode::ByteStr) {
    return fail(lex_errors::unicode_escape_in_byte({start, pos}), pos);
  }
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return fail(lex_errors::unicode_escape_invalid({start, pos}, value <= 0x10FFFF), pos);
  }
  if (value == 0 && literal.mode == Mode::CStr) return fail(lex_errors::nul_in_c_string({start, pos}), pos);
  return {pos, true};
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
  std::uint32_t text_end;
};

bool is_trivia(TokenKind kind) { return kind == TokenKind::Whitespace || kind == TokenKind::Comment; }

class TokenReader {
 public:
  TokenReader(std::string_view text, std::uint32_t begin, std::uint32_t end)
      : text_(text), scanner_(text, begin, end), lookahead_(scanner_.next()) {}

  Token next();
  Findings& findings() noexcept { return scanner_.findings(); }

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
      token.text_end = token.range.end;
    }
  }
  return {token.kind, token.range, token.inner, token.delimiter, spacing_before_lookahead(), token.text_end};
}

// ---------------------------------------------------------------------------
// The proc_macro model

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
    ByteRange open{0, 0};
    TokenStream stream;
  };

  void push(TokenTree tree) { frames_.back().stream.push(std::move(tree)); }
  std::string_view slice(ByteRange range) const { return text_.substr(range.begin, range.end - range.begin); }
  void punct(const Token& token);
  void lifetime(const Token& token);
  void doc_comment(const Token& token);
  bool close(const Token& token);
  void close_group(ByteRange close);
  std::optional<ByteRange> candidate_opener(const Token& token) const;
  LexResult finish(Findings& findings);
  static void report_emoji_identifiers(Findings& findings, LexResult& result);

  SourceMap& map_;
  std::string_view text_;
  std::vector<Frame> frames_;
  lex_errors::Delimiters delimiters_;         // what explains an error in them
  std::optional<Diagnostic> unbalanced_;      // a closer with no group open, or groups open at the end
  std::optional<std::uint32_t> last_unmatched_;  // a closer already reported as not matching
};

LexResult StreamBuilder::run(std::uint32_t begin) {
  TokenReader reader(text_, begin, static_cast<std::uint32_t>(text_.size()));
  for (;;) {
    Token token = reader.next();
    switch (token.kind) {
      case TokenKind::End:
        if (frames_.size() > 1) unbalanced_ = lex_errors::unclosed_delimiter(text_, delimiters_);
        return finish(reader.findings());
      case TokenKind::Error: return finish(reader.findings());
      case TokenKind::Ident: push(Ident(unicode::nfc(slice(token.range)), map_.make_span(token.range))); break;
      case TokenKind::Literal:
        push(Literal::from_source(normalized(slice({token.range.begin, token.text_end})), map_.make_span(token.range)));
        break;
      case TokenKind::Lifetime: lifetime(token); break;
      case TokenKind::Punct: punct(token); break;
      case TokenKind::LineDoc:
      case TokenKind::BlockDoc: doc_comment(token); break;
      case TokenKind::Open:
        frames_.push_back({token.delimiter, token.range, {}});
        delimiters_.open.push_back({token.delimiter, token.range});
        break;
      case TokenKind::Close:
        if (!close(token)) {
          // The compiler stops here, before lexing what follows.
          Findings& findings = reader.findings();
          std::erase_if(findings.errors, [&](const LexError& e) { return e.diagnostic.primary.range.begin >= token.range.end; });
          std::erase_if(findings.numbered_lifetimes, [&](ByteRange r) { return r.begin >= token.range.end; });
          return finish(reader.findings());
        }
        break;
      case TokenKind::Whitespace:
      case TokenKind::Comment: break;  // the reader drops them
    }
  }
}

// The errors in the order the compiler reports them: those it finds as it
// lexes; then those of the delimiters, after which it stops; or, when it
// goes on, those it reports after expansion; last, those it keeps for the end.
LexResult StreamBuilder::finish(Findings& findings) {
  LexResult result{std::move(frames_.front().stream), std::move(findings.errors)};
  if (!findings.stopped) {
    for (const lex_errors::Delimiters::Unmatched& unmatched : delimiters_.unmatched) {
      result.errors.push_back({lex_errors::mismatched_delimiter(unmatched), Stage::Fatal});
    }
    if (unbalanced_) result.errors.push_back({std::move(*unbalanced_), Stage::Fatal});
  }
  if (!result.stopped()) report_emoji_identifiers(findings, result);
  for (ByteRange range : findings.numbered_lifetimes) {
    result.errors.push_back({lex_errors::numbered_lifetime(range), Stage::Last});
  }
  return result;
}

// One error per identifier, at each of its occurrences, in the order of the first.
void StreamBuilder::report_emoji_identifiers(Findings& findings, LexResult& result) {
  std::vector<std::pair<std::string, std::vector<ByteRange>>> emoji;
  for (const auto& identifier : findings.emoji_identifiers) {
    const std::string& name = identifier.first;
    auto same = std::find_if(emoji.begin(), emoji.end(), [&](const auto& e) { return e.first == name; });
    if (same == emoji.end()) same = emoji.insert(emoji.end(), {name, {}});
    same->second.push_back(identifier.second);
  }
  for (auto& [name, ranges] : emoji) {
    result.errors.push_back({lex_errors::emoji_identifier(name, std::move(ranges)), Stage::AfterExpansion});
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

// A closing delimiter closes the innermost group. One of another kind
// closes it too, as the compiler recovers, and is kept for an error; it
// then goes on to close the next group out when one of its kind is open.
// False for one with no group open: the compiler stops there.
bool StreamBuilder::close(const Token& token) {
  for (;;) {
    if (frames_.size() == 1) {
      unbalanced_ = lex_errors::unexpected_close(text_, token.range, token.delimiter, delimiters_);
      return false;
    }
    const Frame& top = frames_.back();
    if (top.delimiter == token.delimiter) {
      if (token.delimiter == Delimiter::Brace) {
        delimiters_.braces.push_back({top.open, token.range});
        const ByteRange pair{top.open.begin, token.range.end};
        if (top.stream.empty() && slice(pair).find('\n') == std::string_view::npos) {
          delimiters_.empty_braces.push_back(pair);
        }
      }
      close_group(token.range);
      return true;
    }
    if (last_unmatched_ != token.range.begin) {
      last_unmatched_ = token.range.begin;
      delimiters_.unmatched.push_back({token.delimiter, token.range, top.open, candidate_opener(token)});
    }
    close_group(token.range);
    const bool opens_later = std::any_of(frames_.begin() + 1, frames_.end(),
                                         [&](const Frame& frame) { return frame.delimiter == token.delimiter; });
    if (!opens_later) return true;
  }
}

// The last open group of the closer's kind whose line is indented as the
// closer's: what it was perhaps meant to close.
std::optional<ByteRange> StreamBuilder::candidate_opener(const Token& token) const {
  std::optional<ByteRange> candidate;
  const std::size_t margin = lex_errors::margin(text_, token.range.begin);
  for (auto frame = frames_.begin() + 1; frame != frames_.end(); ++frame) {
    if (frame->delimiter == token.delimiter && lex_errors::margin(text_, frame->open.begin) == margin) {
      candidate = frame->open;
    }
  }
  return candidate;
}

void StreamBuilder::close_group(ByteRange close) {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  delimiters_.open.pop_back();
  Group group(frame.delimiter, std::move(frame.stream));
  group.set_span(map_.make_span({frame.open.begin, close.end}));
  push(std::move(group));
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
  if (text.size() > UINT32_MAX - 1) return {{}, {{lex_errors::too_large(), Stage::Fatal}}};
  if (proc_macro::Optional<std::uint32_t> bad = utf8::first_invalid(text)) {
    return {{}, {{lex_errors::invalid_utf8({*bad, *bad + 1}), Stage::Fatal}}};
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
    std::string_view written = text.substr(token.range.begin, token.text_end - token.range.begin);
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

bool LexResult::stopped() const noexcept {
  return std::any_of(errors.begin(), errors.end(), [](const LexError& e) { return e.stage == Stage::Fatal; });
}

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
    out += lex_errors::escaped_char(c);
  } else {
    utf8::append(out, c);
  }
}

}  // namespace source
