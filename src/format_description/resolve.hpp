// Resolution: the meaning of a syntax tree. Each component name, modifier
// key and value is looked up in the component tables (components.hpp); the
// resolved items are then converted into the owned item trees emission
// takes.
#pragma once

#include <cstdint>

#include "proc_macro/optional.hpp"
#include "proc_macro/vector.hpp"
#include "src/format_description/ast.hpp"
#include "src/format_description/components.hpp"
#include "src/format_description/emitted/owned_format_item.hpp"
#include "src/format_description/stage.hpp"

namespace zendal_macros::format_description {

using proc_macro::Vector;

// A resolved component. Each modifier stays absent until the description
// writes it; the defaults are applied only when the component is converted
// for emission. A value is the position of the written word among its value
// type's words, or a count.
struct Component {
  const components::ComponentType* type;  // never null
  components::WrittenValues values;
};

struct Item {
  enum class Kind : std::uint8_t { Literal, Component, Optional, First };

  Kind kind;
  Bytes bytes;                                   // Literal: a view of the decoded description, which outlives every item
  Component component{};                         // Component
  Vector<Vector<Item>> alternatives;             // Optional: its items, as one list; First: a list per alternative

  // The first failure in written order is the result.
  static StageResult<Item> from_ast(ast::Item item);
};

// The parser's sequence with each syntax-tree item resolved; errors pass
// through unchanged.
class Resolver {
 public:
  explicit Resolver(ast::Parser parser) noexcept : parser_(parser) {}
  Optional<StageResult<Item>> next();

 private:
  ast::Parser parser_;
};

Resolver resolve(ast::Parser parser);

// The owned item trees emission takes: every component's record filled in.
emitted::OwnedFormatItem into_owned(Item item);
// A sequence of exactly one item is that item; any other is a Compound.
emitted::OwnedFormatItem into_owned(Vector<Item> items);

}  // namespace zendal_macros::format_description
