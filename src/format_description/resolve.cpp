/*
 * Turns syntax-tree items into resolved items and those into the owned trees used for emission.
 * Resolver::next pulls one item at a time from the parser and passes it to Item::from_ast, which
 * looks up components and recurses into nested lists. Errors travel up as values, and the first
 * one ends the resolution of its item. into_owned runs afterwards on resolved items and has no
 * failure path of its own.
 */
#include "src/format_description/resolve.hpp"

#include <cstddef>

#include "proc_macro/slice.hpp"

namespace zendal_macros::format_description {

namespace {

// Calls Item::from_ast on each item, which calls back here for nested lists, so the recursion is
// as deep as the brackets. The first failure returns at once and drops the items resolved so far.
StageResult<Vector<Item>> items_from_ast(Vector<ast::Item> items) {
  Vector<Item> resolved;
  resolved.reserve(items.size());
  for (ast::Item& item : items) {
    StageResult<Item> converted = Item::from_ast(std::move(item));
    if (!converted) return std::move(converted.error());
    resolved.push_back(std::move(converted.value()));
  }
  return resolved;
}

// The component of that name, with the modifiers in written order, each key
// before its value, the last value of a repeated key winning; then the
// required key.
StageResult<Component> component_from_ast(const Spanned<Bytes>& name, const Vector<ast::Modifier>& modifiers) {
  const components::ComponentType* type = components::find_component(name.value);
  if (type == nullptr) return name.span.error("invalid component", components::component_names());
  Component component{type, {}};
  const Slice<const components::Key> keys = type->keys;
  for (const ast::Modifier& modifier : modifiers) {
    const Optional<std::size_t> key = components::find_key(*type, modifier.key.value);
    if (!key) return modifier.key.span.error("invalid modifier key", type->key_names);
    StageResult<std::uint16_t> value = components::parse_value(*keys[*key].type, modifier.value);
    if (!value) return value.error();
    // Overwrites the value of an earlier use of the same key. That earlier value has already been
    // parsed, so an invalid one is still an error even when a valid one follows.
    component.values[*key] = value.value();
  }
  // Runs after the loop above, so a bad key or value is reported before a missing one. Only Count
  // keys are required; other absent values stay absent until into_owned.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].type->type == emitted::modifier::FieldType::Count && !component.values[i]) {
      return name.span.error("missing required modifier");
    }
  }
  return component;
}

}  // namespace

StageResult<Item> Item::from_ast(ast::Item item) {
  switch (item.kind) {
    case ast::Item::Kind::Literal: return Item{Kind::Literal, item.text.value, {}, {}};
    case ast::Item::Kind::EscapedBracket: {
      // Static because Bytes is only a view: the item keeps pointing at this byte after the
      // function has returned.
      static constexpr std::uint8_t bracket[] = {'['};
      return Item{Kind::Literal, Bytes(bracket), {}, {}};
    }
    case ast::Item::Kind::Component: {
      StageResult<Component> resolved = component_from_ast(item.text, item.modifiers);
      if (!resolved) return std::move(resolved.error());
      return Item{Kind::Component, {}, resolved.value(), {}};
    }
    case ast::Item::Kind::Optional:
    // Both nested kinds share the code after the switch and differ only in the kind of the result.
    case ast::Item::Kind::First: break;
  }
  Vector<Vector<Item>> alternatives;
  alternatives.reserve(item.nested.size());
  for (ast::NestedFormatDescription& nested : item.nested) {
    StageResult<Vector<Item>> items = items_from_ast(std::move(nested.items));
    if (!items) return std::move(items.error());
    alternatives.push_back(std::move(items.value()));
  }
  return Item{item.kind == ast::Item::Kind::Optional ? Kind::Optional : Kind::First, {}, {}, std::move(alternatives)};
}

// None means the parser has reached its end; an error, from the parser or from resolution, is an
// engaged result, so callers must check both layers.
Optional<StageResult<Item>> Resolver::next() {
  Optional<StageResult<ast::Item>> item = parser_.next();
  if (!item) return none;
  if (!*item) return std::move(item->error());
  return Item::from_ast(std::move(item->value()));
}

Resolver resolve(ast::Parser parser) { return Resolver(parser); }

emitted::OwnedFormatItem into_owned(Item item) {
  using emitted::OwnedFormatItem;
  switch (item.kind) {
    // Copies the bytes, so the owned tree no longer depends on the decoded description.
    case Item::Kind::Literal: return {OwnedFormatItem::Kind::Literal, {item.bytes.begin(), item.bytes.end()}, {}, {}};
    case Item::Kind::Component: {
      // This is where modifiers that were not written receive their defaults.
      emitted::Component component = components::to_emitted(*item.component.type, item.component.values);
      return {OwnedFormatItem::Kind::Component, {}, component, {}};
    }
    case Item::Kind::Optional:
    case Item::Kind::First: break;
  }
  Vector<OwnedFormatItem> converted;
  converted.reserve(item.alternatives.size());
  for (Vector<Item>& alternative : item.alternatives) converted.push_back(into_owned(std::move(alternative)));
  const auto kind = item.kind == Item::Kind::Optional ? OwnedFormatItem::Kind::Optional : OwnedFormatItem::Kind::First;
  return {kind, {}, {}, std::move(converted)};
}

emitted::OwnedFormatItem into_owned(Vector<Item> items) {
  // Avoids a needless wrapper: one literal stays a Literal, two items become a Compound of two,
  // and an empty list becomes a Compound without children. Each alternative of an Optional or
  // First passes through here too.
  if (items.size() == 1) return into_owned(std::move(items.front()));
  Vector<emitted::OwnedFormatItem> converted;
  converted.reserve(items.size());
  for (Item& item : items) converted.push_back(into_owned(std::move(item)));
  return {emitted::OwnedFormatItem::Kind::Compound, {}, {}, std::move(converted)};
}

}  // namespace zendal_macros::format_description
