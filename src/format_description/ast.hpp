// The syntax tree of a format description and its parser.
//
// The parser knows no component or modifier names: a component is a name and
// a list of `key:value` byte strings, and resolution decides what they mean.
// It yields one top-level item per request; an optional or first item is
// returned only once its whole nested text has been parsed.
#pragma once

#include <cstddef>

#include "proc_macro/optional.hpp"
#include "proc_macro/vector.hpp"
#include "src/format_description/lexer.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros::format_description::ast {

using proc_macro::Vector;

struct Item;

struct NestedFormatDescription {
  Vector<Item> items;
};

// `key:value`: the key's span ends before the colon, the value's starts after it.
struct Modifier {
  Spanned<Bytes> key;
  Spanned<Bytes> value;
};

struct Item {
  enum class Kind : std::uint8_t {
    // Text outside brackets; inside a nested description, any text.
    Literal,
    // Version 1's `[[`: a literal `[`.
    EscapedBracket,
    // `[name key:value ...]`
    Component,
    // `[optional [...]]`
    Optional,
    // `[first [...] [...] ...]`
    First,
  };

  static Item literal(Spanned<Bytes> text);
  static Item escaped_bracket(Location first, Location second);
  static Item component(Spanned<Bytes> name, Vector<Modifier> modifiers);
  static Item optional(Location opening_bracket, NestedFormatDescription nested, Location closing_bracket);
  static Item first(Location opening_bracket, Vector<NestedFormatDescription> alternatives, Location closing_bracket);

  Kind kind;
  Spanned<Bytes> text;                          // Literal: the text; Component: the name
  Vector<Modifier> modifiers;                   // Component
  Vector<NestedFormatDescription> nested;       // Optional: exactly one; First: one per alternative
  // Optional and First: their outer brackets; otherwise where the item starts and ends.
  Location opening_bracket, closing_bracket;
};

// The top-level items of one description, parsed one per request.
class Parser {
 public:
  Parser(FormatDescriptionVersion version, lexer::Lexed lexed) noexcept : version_(version), lexed_(lexed) {}

  // The next top-level item or error; none once the tokens have ended.
  Optional<StageResult<Item>> next();

 private:
  Optional<StageResult<Item>> parse_item(bool nested, std::size_t depth);
  StageResult<Item> parse_component(Location opening_bracket, std::size_t depth);
  StageResult<Item> parse_optional(Location opening_bracket, const Spanned<Bytes>& keyword, std::size_t depth);
  StageResult<Item> parse_first(Location opening_bracket, const Spanned<Bytes>& keyword, std::size_t depth);
  StageResult<Item> parse_modifiers(Location opening_bracket, Spanned<Bytes> name);
  StageResult<NestedFormatDescription> parse_nested(Location last_location, std::size_t depth);
  StageResult<NestedFormatDescription> parse_nested_rest(Location opening_bracket, std::size_t depth);

  FormatDescriptionVersion version_;
  lexer::Lexed lexed_;
};

Parser parse(FormatDescriptionVersion version, lexer::Lexed lexed);

}  // namespace zendal_macros::format_description::ast
