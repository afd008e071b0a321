#include "src/format_description/format_item.hpp"

#include <algorithm>
#include <memory>

#include "src/error.hpp"

namespace zendal_macros::format_description::format_item {

namespace {

constexpr std::uint8_t ascii_lower(std::uint8_t byte) noexcept {
  return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte - 'A' + 'a') : byte;
}

// Stores the parsed value in `field`, or returns why it was rejected.
template <class T>
std::optional<Error> parse_into(const Spanned<Bytes>& value, std::optional<T>& field) {
  StageResult<T> parsed = [&] {
    if constexpr (std::is_same_v<T, NonZeroU16>) {
      return parse_from_modifier_value(value);
    } else {
      return from_modifier_value<T>(value);
    }
  }();
  if (!parsed) return parsed.error();
  field = parsed.value();
  return std::nullopt;
}

template <class... R>
StageResult<Component> resolve(std::type_identity<std::variant<R...>>, const Spanned<Bytes>& name,
                               const std::vector<ast::Modifier>& modifiers) {
  std::optional<StageResult<Component>> result;
  auto try_record = [&]<class Record>(std::type_identity<Record>) {
    if (!eq_ignore_ascii_case(name.value, Record::name)) return false;
    StageResult<Record> record = with_modifiers<Record>(modifiers, name.span);
    if (record) {
      result.emplace(Component(std::move(record.value())));
    } else {
      result.emplace(std::move(record.error()));
    }
    return true;
  };
  (try_record(std::type_identity<R>{}) || ...);
  if (!result) return name.span.error("invalid component");
  return std::move(*result);
}

StageResult<std::vector<Item>> items_from_ast(std::vector<ast::Item> items) {
  std::vector<Item> resolved;
  resolved.reserve(items.size());
  for (ast::Item& item : items) {
    StageResult<Item> converted = Item::from_ast(std::move(item));
    if (!converted) return std::move(converted.error());
    resolved.push_back(std::move(converted.value()));
  }
  return resolved;
}

// The defaults of the language and those of the runtime's `default()` agree.
template <class... R>
constexpr bool defaults_agree(std::type_identity<std::variant<R...>>) {
  return ([] {
    if constexpr (std::is_same_v<R, Ignore>) {
      return true;
    } else {
      return to_emitted(R{}) == typename R::Emitted{};
    }
  }() && ...);
}
static_assert(defaults_agree(std::type_identity<Component>{}));

}  // namespace

bool eq_ignore_ascii_case(Bytes bytes, std::string_view word) noexcept {
  return std::ranges::equal(bytes, word, [](std::uint8_t b, char c) {
    return ascii_lower(b) == ascii_lower(static_cast<std::uint8_t>(c));
  });
}

// count ::= '+'? digit+ , in 1..=65535
StageResult<NonZeroU16> parse_from_modifier_value(const Spanned<Bytes>& value) {
  Bytes digits = value.value;
  if (!digits.empty() && digits.front() == '+') digits = digits.subspan(1);
  if (digits.empty()) return value.span.error("invalid modifier value");
  std::uint32_t number = 0;
  for (std::uint8_t byte : digits) {
    if (byte < '0' || byte > '9') return value.span.error("invalid modifier value");
    number = number * 10 + (byte - '0');
    if (number > 0xFFFF) return value.span.error("invalid modifier value");
  }
  if (number == 0) return value.span.error("invalid modifier value");
  return NonZeroU16{static_cast<std::uint16_t>(number)};
}

template <class R>
StageResult<R> with_modifiers(const std::vector<ast::Modifier>& modifiers, Span name_span) {
  R record{};
  auto fields = R::fields(record);
  for (const ast::Modifier& modifier : modifiers) {
    // nullopt: no key matched; otherwise the value's error, if any.
    std::optional<std::optional<Error>> outcome;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((eq_ignore_ascii_case(modifier.key.value, R::keys[I]) &&
              (outcome.emplace(parse_into(modifier.value, std::get<I>(fields))), true)) ||
             ...);
    }(std::make_index_sequence<R::keys.size()>{});
    if (!outcome) return modifier.key.span.error("invalid modifier key");
    if (*outcome) return **outcome;
  }
  if constexpr (requires { R::required_key; }) {
    if (!std::get<R::required_key>(fields)) return name_span.error("missing required modifier");
  }
  return record;
}

StageResult<Component> component_from_ast(const Spanned<Bytes>& name, const std::vector<ast::Modifier>& modifiers) {
  return resolve(std::type_identity<Component>{}, name, modifiers);
}

StageResult<Item> Item::from_ast(ast::Item item) {
  struct Convert {
    StageResult<Item> operator()(ast::Item::Literal& literal) const { return Item{Item::Literal{literal.value.value}}; }
    StageResult<Item> operator()(ast::Item::EscapedBracket&) const {
      static constexpr std::uint8_t bracket[] = {'['};
      return Item{Item::Literal{Bytes(bracket)}};
    }
    StageResult<Item> operator()(ast::Item::Component& component) const {
      StageResult<format_item::Component> resolved = component_from_ast(component.name, component.modifiers);
      if (!resolved) return std::move(resolved.error());
      return Item{std::move(resolved.value())};
    }
    StageResult<Item> operator()(ast::Item::Optional& optional) const {
      StageResult<std::vector<Item>> items = items_from_ast(std::move(optional.nested_format_description.items));
      if (!items) return std::move(items.error());
      return Item{Item::Optional{std::move(items.value())}};
    }
    StageResult<Item> operator()(ast::Item::First& first) const {
      std::vector<std::vector<Item>> alternatives;
      alternatives.reserve(first.nested_format_descriptions.size());
      for (ast::NestedFormatDescription& nested : first.nested_format_descriptions) {
        StageResult<std::vector<Item>> items = items_from_ast(std::move(nested.items));
        if (!items) return std::move(items.error());
        alternatives.push_back(std::move(items.value()));
      }
      return Item{Item::First{std::move(alternatives)}};
    }
  };
  return std::visit(Convert{}, item.value);
}

std::optional<StageResult<Item>> Resolver::next() {
  std::optional<StageResult<ast::Item>> item = parser_.next();
  if (!item) return std::nullopt;
  if (!*item) return std::move(item->error());
  return Item::from_ast(std::move(item->value()));
}

Resolver parse(ast::Parser parser) { return Resolver(parser); }

emitted::Ignore to_emitted(const Ignore& record) {
  if (!record.count) unreachable("required modifier was not set");
  return {*record.count};
}

public_::component::Component to_emitted(const Component& component) {
  return std::visit([](const auto& record) { return public_::component::Component{to_emitted(record)}; }, component);
}

public_::OwnedFormatItem into_owned(Item item) {
  using public_::OwnedFormatItem;
  struct Convert {
    OwnedFormatItem operator()(Item::Literal& literal) const {
      return {OwnedFormatItem::Literal{{literal.bytes.begin(), literal.bytes.end()}}};
    }
    OwnedFormatItem operator()(Component& component) const { return {to_emitted(component)}; }
    OwnedFormatItem operator()(Item::Optional& optional) const {
      return {OwnedFormatItem::Optional{std::make_unique<OwnedFormatItem>(into_owned(std::move(optional.items)))}};
    }
    OwnedFormatItem operator()(Item::First& first) const {
      std::vector<OwnedFormatItem> alternatives;
      alternatives.reserve(first.alternatives.size());
      for (std::vector<Item>& alternative : first.alternatives) alternatives.push_back(into_owned(std::move(alternative)));
      return {OwnedFormatItem::First{std::move(alternatives)}};
    }
  };
  return std::visit(Convert{}, item.value);
}

public_::OwnedFormatItem into_owned(std::vector<Item> items) {
  if (items.size() == 1) return into_owned(std::move(items.front()));
  std::vector<public_::OwnedFormatItem> converted;
  converted.reserve(items.size());
  for (Item& item : items) converted.push_back(into_owned(std::move(item)));
  return {public_::OwnedFormatItem::Compound{std::move(converted)}};
}

}  // namespace zendal_macros::format_description::format_item
