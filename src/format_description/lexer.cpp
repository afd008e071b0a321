/*
 * Cuts the description into tokens one request at a time: `position_` marks the next unread byte,
 * and `depth_` decides whether text becomes a literal or component parts. `Lexer::next` picks a
 * routine by that byte, and each routine moves past at least one byte, even on an error. `Lexed`
 * holds one pulled item in `peeked_`, which its conditional operations test before taking.
 */
#include "src/format_description/lexer.hpp"

namespace zendal_macros::format_description::lexer {

namespace {

// Space, tab, line feed, form feed and carriage return; not vertical tab.
constexpr bool is_ascii_whitespace(std::uint8_t byte) noexcept {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

}  // namespace

Spanned<Bytes> Lexer::run(std::size_t first, std::size_t end) const noexcept {
  // The end location is that of the last byte, so a run must not be empty: first 3 and end 6 give
  // three bytes located 3 to 5.
  return spanned(bytes_.subspan(first, end - first), location(first).to(location(end - 1)));
}

Optional<StageResult<Token>> Lexer::next() {
  // Comes before the end check because `position_` is already past both brackets: a description
  // ending in `[[` still owes its second one.
  if (pending_bracket_) {
    const Location second = *pending_bracket_;
    pending_bracket_.reset();
    return Token::bracket(BracketKind::Opening, second);
  }
  if (position_ >= bytes_.size()) return none;

  const std::uint8_t byte = bytes_[position_];
  if (byte == '[') return opening_bracket();
  if (byte == '\\' && version_ == FormatDescriptionVersion::V2) return escape();
  // At depth 0 a `]` is ordinary text and falls through to the literal run; the test also keeps
  // the unsigned depth from wrapping below 0.
  if (byte == ']' && depth_ > 0) {
    --depth_;
    return Token::bracket(BracketKind::Closing, location(position_++));
  }
  return depth_ == 0 ? literal_run() : component_part_run();
}

// '[' ; version 1 also '[[', which keeps the depth and yields two openings
StageResult<Token> Lexer::opening_bracket() {
  const Location first = location(position_);
  // Pairs are taken from the left, so `[[[x` yields a doubled bracket and then a nesting one.
  // `byte_at` gives 0 past the end, so a final lone `[` is single.
  if (version_ == FormatDescriptionVersion::V1 && byte_at(position_ + 1) == '[') {
    pending_bracket_ = location(position_ + 1);
    position_ += 2;
  } else {
    ++depth_;
    ++position_;
  }
  return Token::bracket(BracketKind::Opening, first);
}

// version 2: '\' ( '[' | ']' | '\' )
StageResult<Token> Lexer::escape() {
  const std::size_t backslash = position_;
  if (backslash + 1 >= bytes_.size()) {
    // Stepping over the backslash makes the next request report the end instead of this error
    // again.
    ++position_;
    return location(backslash).error("unexpected end of input");
  }
  const std::uint8_t escaped = bytes_[backslash + 1];
  if (escaped != '[' && escaped != ']' && escaped != '\\') {
    ++position_;
    return location(backslash).to(location(backslash + 1)).error("invalid escape sequence");
  }
  position_ += 2;
  // The text is the escaped byte alone, but its span covers the backslash too: `\[` at 4 gives `[`
  // located 4 to 5.
  const Spanned<Bytes> value = spanned(bytes_.subspan(backslash + 1, 1), location(backslash).to(location(backslash + 1)));
  if (depth_ == 0) return Token::literal(value);
  // An escaped byte stays a part of its own: inside brackets, `a\]b` gives `a`, `]` and `b`.
  return Token::component_part(ComponentKind::NotWhitespace, value);
}

// text outside brackets, up to '[' (and in version 2 '\')
Token Lexer::literal_run() {
  const std::size_t first = position_;
  std::size_t end = first + 1;
  while (end < bytes_.size() && bytes_[end] != '[' &&
         !(version_ == FormatDescriptionVersion::V2 && bytes_[end] == '\\')) {
    ++end;
  }
  position_ = end;
  return Token::literal(run(first, end));
}

// text inside brackets, up to '[', ']', '\' or a change between whitespace and not
Token Lexer::component_part_run() {
  const std::size_t first = position_;
  const bool whitespace = is_ascii_whitespace(bytes_[first]);
  // The first byte is taken untested: in version 1 it can be a backslash, where the loop stops,
  // and an empty run would never advance.
  std::size_t end = first + 1;
  while (end < bytes_.size() && bytes_[end] != '[' && bytes_[end] != ']' && bytes_[end] != '\\' &&
         is_ascii_whitespace(bytes_[end]) == whitespace) {
    ++end;
  }
  position_ = end;
  return Token::component_part(whitespace ? ComponentKind::Whitespace : ComponentKind::NotWhitespace, run(first, end));
}

const Optional<StageResult<Token>>& Lexed::peek() {
  // The outer optional tells whether an item was pulled, the inner one whether the sequence had
  // ended, so an end is remembered too.
  if (!peeked_) peeked_.emplace(lexer_.next());
  return *peeked_;
}

Optional<StageResult<Token>> Lexed::next() {
  if (peeked_) {
    Optional<StageResult<Token>> item = std::move(*peeked_);
    peeked_.reset();
    return item;
  }
  return lexer_.next();
}

const Token* Lexed::peek_token() {
  const Optional<StageResult<Token>>& item = peek();
  return item && item->ok() ? &item->value() : nullptr;
}

Optional<Location> Lexed::peek_closing_bracket() {
  const Token* token = peek_token();
  if (token == nullptr) return none;
  if (token->kind != Token::Kind::Bracket || token->bracket_kind != BracketKind::Closing) return none;
  return token->location;
}

Optional<Location> Lexed::next_if_bracket(BracketKind kind) {
  const Token* token = peek_token();
  if (token == nullptr) return none;
  if (token->kind != Token::Kind::Bracket || token->bracket_kind != kind) return none;
  // Copied before the reset, since `token` points into `peeked_`.
  const Location location = token->location;
  peeked_.reset();
  return location;
}

Optional<Spanned<Bytes>> Lexed::next_if_component_part(ComponentKind kind) {
  const Token* token = peek_token();
  if (token == nullptr) return none;
  if (token->kind != Token::Kind::ComponentPart || token->part_kind != kind) return none;
  const Spanned<Bytes> value = token->value;
  peeked_.reset();
  return value;
}

Optional<Location> Lexed::next_if_opening_bracket() { return next_if_bracket(BracketKind::Opening); }
Optional<Location> Lexed::next_if_closing_bracket() { return next_if_bracket(BracketKind::Closing); }
Optional<Spanned<Bytes>> Lexed::next_if_whitespace() { return next_if_component_part(ComponentKind::Whitespace); }
Optional<Spanned<Bytes>> Lexed::next_if_not_whitespace() {
  return next_if_component_part(ComponentKind::NotWhitespace);
}

Lexed lex(FormatDescriptionVersion version, Bytes bytes, proc_macro::Span literal_span) {
  return Lexed(Lexer(version, bytes, literal_span));
}

}  // namespace zendal_macros::format_description::lexer
