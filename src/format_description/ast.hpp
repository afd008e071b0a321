// The syntax tree of a format description and its parser.
//
// The parser knows no component or modifier names: a component is a name and
// a list of `key:value` byte strings, and resolution decides what they mean.
// It yields one top-level item per request; an optional or first item is
// returned only once its whole nested text has been parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "src/format_description/lexer.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros::format_description::ast {

struct Item;

struct NestedFormatDescription {
  std::vector<Item> items;
};

// `key:value`: the key's span ends before the colon, the value's starts after it.
struct Modifier {
  Spanned<Bytes> key;
  Spanned<Bytes> value;
};

struct Item {
  // Text outside brackets; inside a nested description, any text.
  struct Literal {
    Spanned<Bytes> value;
  };
  // Version 1's `[[`: a literal `[`.
  struct EscapedBracket {};
  // `[name key:value ...]`
  struct Component {
    Spanned<Bytes> name;
    std::vector<Modifier> modifiers;
  };
  // `[optional [...]]`
  struct Optional {
    Location opening_bracket;
    NestedFormatDescription nested_format_description;
    Location closing_bracket;
  };
  // `[first [...] [...] ...]`
  struct First {
    Location opening_bracket;
    std::vector<NestedFormatDescription> nested_format_descriptions;
    Location closing_bracket;
  };

  std::variant<Literal, EscapedBracket, Component, Optional, First> value;
};

// The top-level items of one description, parsed one per request.
class Parser {
 public:
  Parser(FormatDescriptionVersion version, lexer::Lexed lexed) noexcept : version_(version), lexed_(lexed) {}

  // The next top-level item or error; nullopt once the tokens have ended.
  std::optional<StageResult<Item>> next();

 private:
  std::optional<StageResult<Item>> parse_item(bool nested, std::size_t depth);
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
