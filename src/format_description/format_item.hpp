// Format items: the meaning of a syntax tree. Component names, modifier keys
// and value words are known here, in constant tables, and compared ASCII
// case-insensitively.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "src/format_description/ast.hpp"
#include "src/format_description/emitted/owned_format_item.hpp"
#include "src/format_description/stage.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::format_description::format_item {

// The `count` of `ignore`: `+`? digit+, at most 65535 and not 0.
StageResult<NonZeroU16> parse_from_modifier_value(const Spanned<Bytes>& value);

// ---- Components -----------------------------------------------------------

// A component's name, its keys and the record it emits (format_item.cpp).
struct ComponentType;

// A resolved component. Each modifier stays absent until the description
// writes it; the defaults are applied only when the component is converted
// for emission. A value is the position of the written word among its value
// type's words, or a count.
struct Component {
  const ComponentType* type;  // never null
  std::array<std::optional<std::uint16_t>, emitted::modifier::max_fields> values;  // one per key, in its order
};

// ---- Items ----------------------------------------------------------------

struct Item {
  enum class Kind : std::uint8_t { Literal, Component, Optional, First };

  Kind kind;
  Bytes bytes;                                   // Literal: a view of the decoded description, which outlives every item
  Component component{};                         // Component
  std::vector<std::vector<Item>> alternatives;  // Optional: its items, as one list; First: a list per alternative

  // The first failure in written order is the result.
  static StageResult<Item> from_ast(ast::Item item);
};

// The parser's sequence with each syntax-tree item resolved; errors pass
// through unchanged.
class Resolver {
 public:
  explicit Resolver(ast::Parser parser) noexcept : parser_(parser) {}
  std::optional<StageResult<Item>> next();

 private:
  ast::Parser parser_;
};

Resolver parse(ast::Parser parser);

// ---- Conversion for emission ----------------------------------------------

emitted::OwnedFormatItem into_owned(Item item);
// A sequence of exactly one item is that item; any other is a Compound.
emitted::OwnedFormatItem into_owned(std::vector<Item> items);

}  // namespace zendal_macros::format_description::format_item
