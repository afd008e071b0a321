#include "src/format_description/ast.hpp"

#include "proc_macro/optional.hpp"
#include "proc_macro/text_view.hpp"
#include "src/foundation/internal_error.hpp"

namespace zendal_macros::format_description::ast {

namespace {

using lexer::BracketKind;
using lexer::Token;

bool equals(Bytes bytes, TextView word) noexcept {
  if (bytes.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(word[i])) return false;
  }
  return true;
}

// Every bracket level the parser enters is counted; past the limit the
// description is rejected before the parser recurses further.
Optional<StageError> check_depth(std::size_t depth, Location at) {
  if (depth > max_nesting_depth) return at.error(nesting_too_deep);
  return none;
}

// Version 1 reads `[[` as an escaped bracket at any depth, while the parser
// takes the first `[` of a pair that follows `optional` or `first` as the
// opening of a nested description. The lexer then closes the brackets one
// level early and hands text to a nested description before its end.
constexpr TextView unbalanced_escaped_bracket = "brackets do not balance: version 1 reads `[[` as an escaped bracket";

}  // namespace

// The factories fill every field; those a kind does not use hold its place.
Item Item::literal(Spanned<Bytes> text) { return {Kind::Literal, text, {}, {}, text.span.start, text.span.end}; }
Item Item::escaped_bracket(Location first, Location second) {
  return {Kind::EscapedBracket, {{}, first.to(second)}, {}, {}, first, second};
}
Item Item::component(Spanned<Bytes> name, Vector<Modifier> modifiers) {
  return {Kind::Component, name, std::move(modifiers), {}, name.span.start, name.span.end};
}
Item Item::optional(Location opening_bracket, NestedFormatDescription nested, Location closing_bracket) {
  Vector<NestedFormatDescription> one;
  one.push_back(std::move(nested));
  const Spanned<Bytes> whole{{}, opening_bracket.to(closing_bracket)};
  return {Kind::Optional, whole, {}, std::move(one), opening_bracket, closing_bracket};
}
Item Item::first(Location opening_bracket, Vector<NestedFormatDescription> alternatives, Location closing_bracket) {
  const Spanned<Bytes> whole{{}, opening_bracket.to(closing_bracket)};
  return {Kind::First, whole, {}, std::move(alternatives), opening_bracket, closing_bracket};
}

Optional<StageResult<Item>> Parser::next() { return parse_item(false, 0); }

// item := literal | "[[" (version 1) | "[" component
// In a nested description (`nested`), also any text inside brackets, and the
// sequence stops before a closing bracket.
Optional<StageResult<Item>> Parser::parse_item(bool nested, std::size_t depth) {
  if (nested && lexed_.peek_closing_bracket()) return none;
  Optional<StageResult<Token>> next = lexed_.next();
  if (!next) return none;
  if (!next->ok()) return std::move(next->error());
  Token& token = next->value();

  if (token.kind == Token::Kind::Literal) {
    if (nested) return token.value.span.error(unbalanced_escaped_bracket);
    return Item::literal(token.value);
  }
  if (token.kind == Token::Kind::ComponentPart) {
    if (!nested) unreachable("component part should not be present outside brackets");
    return Item::literal(token.value);
  }
  if (token.bracket_kind == BracketKind::Closing) unreachable("closing bracket should not be present here");
  if (version_ == FormatDescriptionVersion::V1) {
    if (auto second = lexed_.next_if_opening_bracket()) return Item::escaped_bracket(token.location, *second);
  }
  return parse_component(token.location, depth + 1);
}

// component := whitespace? name ( optional | first | modifiers ) "]"
StageResult<Item> Parser::parse_component(Location opening_bracket, std::size_t depth) {
  if (auto too_deep = check_depth(depth, opening_bracket)) return *too_deep;
  if (auto leading = lexed_.next_if_whitespace()) unused(*leading);
  const Optional<Spanned<Bytes>> name = lexed_.next_if_not_whitespace();
  if (!name) return opening_bracket.error("expected component name");
  if (equals(name->value, "optional")) return parse_optional(opening_bracket, *name, depth);
  if (equals(name->value, "first")) return parse_first(opening_bracket, *name, depth);
  return parse_modifiers(opening_bracket, *name);
}

// optional := "optional" whitespace nested "]"
StageResult<Item> Parser::parse_optional(Location opening_bracket, const Spanned<Bytes>& keyword, std::size_t depth) {
  if (!lexed_.next_if_whitespace()) return keyword.span.error("expected whitespace after `optional`");
  StageResult<NestedFormatDescription> nested = parse_nested(opening_bracket, depth + 1);
  if (!nested) return std::move(nested.error());
  const Optional<Location> closing_bracket = lexed_.next_if_closing_bracket();
  if (!closing_bracket) return opening_bracket.error("unclosed bracket");
  return Item::optional(opening_bracket, std::move(nested.value()), *closing_bracket);
}

// first := "first" whitespace nested* "]"
// The list ends where no `[` follows. An alternative that fails after its `[`
// is an error: dropping it would leave the parser inside that alternative's
// brackets, reading the rest of the description out of place.
StageResult<Item> Parser::parse_first(Location opening_bracket, const Spanned<Bytes>& keyword, std::size_t depth) {
  if (!lexed_.next_if_whitespace()) return keyword.span.error("expected whitespace after `first`");
  Vector<NestedFormatDescription> alternatives;
  while (const Optional<Location> nested_opening = lexed_.next_if_opening_bracket()) {
    StageResult<NestedFormatDescription> nested = parse_nested_rest(*nested_opening, depth + 1);
    if (!nested) return std::move(nested.error());
    alternatives.push_back(std::move(nested.value()));
  }
  const Optional<Location> closing_bracket = lexed_.next_if_closing_bracket();
  if (!closing_bracket) return opening_bracket.error("unclosed bracket");
  return Item::first(opening_bracket, std::move(alternatives), *closing_bracket);
}

// modifiers := ( whitespace key ":" value )* whitespace?
StageResult<Item> Parser::parse_modifiers(Location opening_bracket, Spanned<Bytes> name) {
  Vector<Modifier> modifiers;
  while (auto whitespace = lexed_.next_if_whitespace()) {
    unused(*whitespace);
    if (auto bracket = lexed_.next_if_opening_bracket()) return bracket->error("modifier must be of the form `key:value`");
    const Optional<Spanned<Bytes>> run = lexed_.next_if_not_whitespace();
    if (!run) break;  // the whitespace was trailing
    const Bytes text = run->value;
    std::uint32_t key_length = 0;
    while (key_length < text.size() && text[key_length] != ':') ++key_length;
    if (key_length == text.size()) return run->span.error("modifier must be of the form `key:value`");
    if (key_length == 0) return run->span.error("expected modifier key");
    if (key_length + 1 == text.size()) return run->span.error("expected modifier value");
    modifiers.push_back(Modifier{spanned(text.first(key_length), run->span.shrink_to_before(key_length)),
                                 spanned(text.subspan(key_length + 1), run->span.shrink_to_after(key_length))});
  }
  const Optional<Location> closing_bracket = lexed_.next_if_closing_bracket();
  if (!closing_bracket) return opening_bracket.error("unclosed bracket");
  unused(*closing_bracket);
  return Item::component(name, std::move(modifiers));
}

// nested := "[" item* "]" whitespace?
StageResult<NestedFormatDescription> Parser::parse_nested(Location last_location, std::size_t depth) {
  const Optional<Location> opening_bracket = lexed_.next_if_opening_bracket();
  if (!opening_bracket) return last_location.error("expected opening bracket");
  return parse_nested_rest(*opening_bracket, depth);
}

// What follows a nested description's '[': item* ']' whitespace?
StageResult<NestedFormatDescription> Parser::parse_nested_rest(Location opening_bracket, std::size_t depth) {
  if (auto too_deep = check_depth(depth, opening_bracket)) return *too_deep;
  NestedFormatDescription nested;
  while (Optional<StageResult<Item>> item = parse_item(true, depth)) {
    if (!*item) return std::move(item->error());
    nested.items.push_back(std::move(item->value()));
  }
  const Optional<Location> closing_bracket = lexed_.next_if_closing_bracket();
  if (!closing_bracket) return opening_bracket.error("unclosed bracket");
  unused(*closing_bracket);
  if (auto trailing = lexed_.next_if_whitespace()) unused(*trailing);
  return nested;
}

Parser parse(FormatDescriptionVersion version, lexer::Lexed lexed) { return Parser(version, lexed); }

}  // namespace zendal_macros::format_description::ast
