// The lexer of the format-description language: decoded description bytes in,
// located tokens out, one per request.
//
// The two versions differ only in brackets and backslashes. Version 1 escapes
// `[` by doubling it and has no other escape; version 2 escapes `[`, `]` and
// `\` with a backslash. Bytes are never read as characters.
#pragma once

#include <cstddef>

#include "proc_macro/optional.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros::format_description::lexer {

enum class BracketKind : std::uint8_t { Opening, Closing };
enum class ComponentKind : std::uint8_t { Whitespace, NotWhitespace };

struct Token {
  enum class Kind : std::uint8_t {
    // A run of text outside brackets, or (version 2) one escaped byte there.
    Literal,
    // `[` anywhere, `]` inside brackets.
    Bracket,
    // A run inside brackets, all whitespace or none; (version 2) one escaped
    // byte there, as NotWhitespace.
    ComponentPart,
  };

  static Token literal(Spanned<Bytes> value) noexcept {
    return {Kind::Literal, BracketKind::Opening, ComponentKind::NotWhitespace, value.span.start, value};
  }
  static Token bracket(BracketKind kind, Location location) noexcept {
    return {Kind::Bracket, kind, ComponentKind::NotWhitespace, location, {{}, location.to(location)}};
  }
  static Token component_part(ComponentKind kind, Spanned<Bytes> value) noexcept {
    return {Kind::ComponentPart, BracketKind::Opening, kind, value.span.start, value};
  }

  Kind kind;
  BracketKind bracket_kind;  // Bracket
  ComponentKind part_kind;   // ComponentPart
  Location location;         // Bracket: where it is; otherwise the first byte
  Spanned<Bytes> value;      // Literal and ComponentPart: the text; Bracket: empty
};

// The token sequence itself; `Lexed` adds the look-ahead the parser needs.
class Lexer {
 public:
  Lexer(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span) noexcept
      : version_(version), bytes_(bytes), literal_span_(literal_span) {}

  // The next token or error; none once the description has ended.
  Optional<StageResult<Token>> next();

 private:
  Location location(std::size_t index) const noexcept {
    return {static_cast<std::uint32_t>(index), literal_span_};
  }
  std::uint8_t byte_at(std::size_t index) const noexcept { return index < bytes_.size() ? bytes_[index] : 0; }
  Spanned<Bytes> run(std::size_t first, std::size_t end) const noexcept;

  StageResult<Token> opening_bracket();
  StageResult<Token> escape();
  Token literal_run();
  Token component_part_run();

  FormatDescriptionVersion version_;
  Bytes bytes_;
  proc_macro::Span literal_span_;
  std::size_t position_ = 0;
  // Bracket nesting as the lexer sees it. Wide enough for any description: it
  // never exceeds the number of bytes.
  std::size_t depth_ = 0;
  // Version 1: the second `[` of a doubled bracket, yielded next.
  Optional<Location> pending_bracket_;
};

// The lexer's sequence with one item of look-ahead. The `next_if_...` and
// `peek_closing_bracket` operations see only tokens: an error item, or the end
// of the sequence, makes them return nothing and consume nothing, so an error
// is only ever taken by `next()`.
class Lexed {
 public:
  explicit Lexed(Lexer lexer) noexcept : lexer_(lexer) {}

  const Optional<StageResult<Token>>& peek();
  Optional<StageResult<Token>> next();

  Optional<Location> peek_closing_bracket();
  Optional<Location> next_if_opening_bracket();
  Optional<Location> next_if_closing_bracket();
  Optional<Spanned<Bytes>> next_if_whitespace();
  Optional<Spanned<Bytes>> next_if_not_whitespace();

 private:
  const Token* peek_token();
  Optional<Location> next_if_bracket(BracketKind kind);
  Optional<Spanned<Bytes>> next_if_component_part(ComponentKind kind);

  Lexer lexer_;
  Optional<Optional<StageResult<Token>>> peeked_;
};

Lexed lex(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span);

}  // namespace zendal_macros::format_description::lexer
