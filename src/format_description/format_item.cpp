/*
 * Resolves parsed items against constant tables of components, keys and words, then converts them
 * into the owned tree that is emitted. Resolver::next pulls one syntax item from the parser and
 * hands it to Item::from_ast, which checks names and values and recurses into nested descriptions;
 * the first error ends the resolution of that item. into_owned runs afterwards and fills in
 * defaults, relying on from_ast having refused a component without its required count. Between the
 * two steps a modifier is held as a word's position, not as the emitted value. The tables are
 * read-only and are checked against the emitted records at compile time.
 */
#include "src/format_description/format_item.hpp"

#include <array>
#include <cstddef>
#include <span>

#include "src/foundation/error.hpp"

namespace zendal_macros::format_description::format_item {

namespace modifier = emitted::modifier;
using modifier::FieldType;

// The value type of a modifier: the words the description may write, and the
// word an omitted modifier stands for. A word becomes the emitted field's
// value: the enumeration's member at the same position, or a `bool` that is
// true for one word. A count has no words: it is read as a number.
struct ValueType {
  FieldType type;
  std::span<const std::string_view> words;
  // A position in `words`, not an emitted value; emitted_value converts it. A count has no words,
  // so its 0 here is not used.
  std::uint16_t default_word;
  const modifier::Enumeration* enumeration;  // for FieldType::Enumeration
  // Also a position in `words`: for `hour_base` it is 0, because `12` is listed first.
  std::uint16_t true_word;                  // for FieldType::Bool
};

// One key of a component and the type of its value.
struct Key {
  std::string_view name;
  const ValueType* type;
};

// A component: its name, its keys in comparison order (and their names, the
// words a misspelled key could have been), and the record it emits, whose
// fields are its keys in the same order. A count is required.
struct ComponentType {
  std::string_view name;
  std::span<const Key> keys;
  // Parallel to `keys` and built from it by names_of, so the two cannot drift apart. It is kept
  // apart because the error for an unknown key takes a list of plain names.
  std::span<const std::string_view> key_names;
  const modifier::Record* record;
};

namespace {

constexpr std::uint8_t ascii_lower(std::uint8_t byte) noexcept {
  // Only the 26 ASCII capitals change, whatever the locale: `R` is 82, and 82 - 65 + 97 = 114 is
  // `r`. The arithmetic is done in `int`, hence the cast back.
  return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte - 'A' + 'a') : byte;
}

// Same length, and equal once `A`-`Z` are mapped onto `a`-`z`; every other
// byte, non-ASCII ones included, must be equal as it is.
bool eq_ignore_ascii_case(Bytes bytes, std::string_view word) noexcept {
  // The lengths have to agree first, since the loop indexes both sequences by the size of one.
  if (bytes.size() != word.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (ascii_lower(bytes[i]) != ascii_lower(static_cast<std::uint8_t>(word[i]))) return false;
  }
  return true;
}

// The position of `word`, which must be one of `words`: otherwise this is no constant.
consteval std::uint16_t position(std::span<const std::string_view> words, std::string_view word) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<std::uint16_t>(i);
  }
  throw "not one of the words";
}
consteval ValueType member_words(std::span<const std::string_view> words, std::string_view default_word,
                                 const modifier::Enumeration& enumeration) {
  // The last 0 is a true_word that goes unread, as emitted_value consults it only for a Bool.
  return {FieldType::Enumeration, words, position(words, default_word), &enumeration, 0};
}
consteval ValueType bool_words(std::span<const std::string_view> words, std::string_view default_word,
                               std::string_view true_word) {
  // The default and the true word are looked up separately because they may differ: for
  // `sign_behavior` the default `automatic` is 0 and the true word `mandatory` is 1, so leaving
  // the modifier out means false.
  return {FieldType::Bool, words, position(words, default_word), nullptr, position(words, true_word)};
}

// Each list that feeds an enumeration must follow the order of its members in modifier_tables.hpp,
// because the position found here is emitted as the member's position. `none` at 2 gives `None`,
// for example.
constexpr std::string_view padding_words[] = {"space", "zero", "none"};
constexpr std::string_view hour_base_words[] = {"12", "24"};
constexpr std::string_view year_base_words[] = {"calendar", "iso_week"};
constexpr std::string_view year_repr_words[] = {"full", "century", "last_two"};
constexpr std::string_view year_range_words[] = {"standard", "extended"};
constexpr std::string_view month_repr_words[] = {"numerical", "long", "short"};
constexpr std::string_view boolean_words[] = {"false", "true"};
constexpr std::string_view period_case_words[] = {"lower", "upper"};
constexpr std::string_view weekday_repr_words[] = {"short", "long", "sunday", "monday"};
constexpr std::string_view week_number_repr_words[] = {"iso", "sunday", "monday"};
constexpr std::string_view subsecond_digits_words[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1+"};
constexpr std::string_view sign_behavior_words[] = {"automatic", "mandatory"};
constexpr std::string_view unix_timestamp_precision_words[] = {"second", "millisecond", "microsecond", "nanosecond"};

constexpr ValueType padding = member_words(padding_words, "zero", modifier::padding);
// The default `24` is at 1 and the true word `12` at 0, so an omitted `repr` becomes false and a
// written `12` becomes true, although its position is 0.
constexpr ValueType hour_base = bool_words(hour_base_words, "24", "12");
constexpr ValueType year_base = bool_words(year_base_words, "calendar", "iso_week");
constexpr ValueType year_repr = member_words(year_repr_words, "full", modifier::year_repr);
constexpr ValueType year_range = member_words(year_range_words, "extended", modifier::year_range);
constexpr ValueType month_repr = member_words(month_repr_words, "numerical", modifier::month_repr);
constexpr ValueType boolean = bool_words(boolean_words, "true", "true");
constexpr ValueType period_case = bool_words(period_case_words, "upper", "upper");
constexpr ValueType weekday_repr = member_words(weekday_repr_words, "long", modifier::weekday_repr);
constexpr ValueType week_number_repr = member_words(week_number_repr_words, "iso", modifier::week_number_repr);
constexpr ValueType subsecond_digits = member_words(subsecond_digits_words, "1+", modifier::subsecond_digits);
constexpr ValueType sign_behavior = bool_words(sign_behavior_words, "automatic", "mandatory");
constexpr ValueType unix_timestamp_precision =
    member_words(unix_timestamp_precision_words, "second", modifier::unix_timestamp_precision);
// The empty word list means parse_value has to treat a count before it searches words, and
// tables_agree skips the default for it.
constexpr ValueType count{FieldType::Count, {}, 0, nullptr, 0};

// Shared by the six components whose only modifier is the padding. A key added here would reach
// all of them, and tables_agree would then fail until their records gained the field too.
constexpr Key padding_keys[] = {{"padding", &padding}};
constexpr Key hour_keys[] = {{"padding", &padding}, {"repr", &hour_base}};
constexpr Key ignore_keys[] = {{"count", &count}};
constexpr Key month_keys[] = {{"padding", &padding}, {"repr", &month_repr}, {"case_sensitive", &boolean}};
constexpr Key offset_hour_keys[] = {{"sign", &sign_behavior}, {"padding", &padding}};
constexpr Key period_keys[] = {{"case", &period_case}, {"case_sensitive", &boolean}};
constexpr Key subsecond_keys[] = {{"digits", &subsecond_digits}};
constexpr Key unix_timestamp_keys[] = {{"precision", &unix_timestamp_precision}, {"sign", &sign_behavior}};
// Keys pair with record fields by position. `one_indexed` and `case_sensitive` have the same type
// and the same default, so tables_agree would not notice them swapped; their order has to be kept
// by hand.
constexpr Key weekday_keys[] = {{"repr", &weekday_repr}, {"one_indexed", &boolean}, {"case_sensitive", &boolean}};
constexpr Key week_number_keys[] = {{"padding", &padding}, {"repr", &week_number_repr}};
// `base` and `sign` are both Bool with a false default, so here too a swap of the two would pass
// tables_agree and set the wrong field.
constexpr Key year_keys[] = {{"padding", &padding},
                             {"repr", &year_repr},
                             {"range", &year_range},
                             {"base", &year_base},
                             {"sign", &sign_behavior}};

// Collects the `name` of each entry at compile time, for key arrays and for the component table
// alike. The result is a constant with static storage, which lets ComponentType hold a span over
// it. The argument is a reference, so the array must have static storage as well.
template <const auto& keys>
constexpr auto names_of = [] {
  std::array<std::string_view, std::size(keys)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = keys[i].name;
  return names;
}();

// The search goes through this table from the top, and names are unique, so the order affects only
// the list of names given with an error. `end` has no keys: any modifier written on it is an
// invalid key.
constexpr ComponentType components[] = {
    {"day", padding_keys, names_of<padding_keys>, &modifier::day},
    {"end", {}, {}, &modifier::end},
    {"hour", hour_keys, names_of<hour_keys>, &modifier::hour},
    {"ignore", ignore_keys, names_of<ignore_keys>, &modifier::ignore},
    {"minute", padding_keys, names_of<padding_keys>, &modifier::minute},
    {"month", month_keys, names_of<month_keys>, &modifier::month},
    {"offset_hour", offset_hour_keys, names_of<offset_hour_keys>, &modifier::offset_hour},
    {"offset_minute", padding_keys, names_of<padding_keys>, &modifier::offset_minute},
    {"offset_second", padding_keys, names_of<padding_keys>, &modifier::offset_second},
    {"ordinal", padding_keys, names_of<padding_keys>, &modifier::ordinal},
    {"period", period_keys, names_of<period_keys>, &modifier::period},
    {"second", padding_keys, names_of<padding_keys>, &modifier::second},
    {"subsecond", subsecond_keys, names_of<subsecond_keys>, &modifier::subsecond},
    {"unix_timestamp", unix_timestamp_keys, names_of<unix_timestamp_keys>, &modifier::unix_timestamp},
    {"weekday", weekday_keys, names_of<weekday_keys>, &modifier::weekday},
    {"week_number", week_number_keys, names_of<week_number_keys>, &modifier::week_number},
    {"year", year_keys, names_of<year_keys>, &modifier::year},
};

// The words a misspelled component name could have been.
constexpr auto component_names = names_of<components>;

// The emitted field's value for the word at `word`.
constexpr std::uint16_t emitted_value(const ValueType& type, std::uint16_t word) noexcept {
  // For a Bool the comparison yields 1 or 0: with `hour_base`, word 0 (`12`) equals true_word 0
  // and gives 1, and word 1 (`24`) gives 0. An enumeration's word passes through unchanged, which
  // is why words and members share one order.
  return type.type == FieldType::Bool ? word == type.true_word : word;
}

// Each component's keys are its record's fields, in order and of the same
// type (the same enumeration, with one word per member), and the word an
// omitted modifier stands for gives the field's value in the runtime's
// `default()`.
consteval bool tables_agree() {
  for (const ComponentType& component : components) {
    const std::span<const modifier::Field> fields = component.record->fields;
    // The sizes are compared before the loop because it indexes keys and fields with the same i.
    // The max_fields limit keeps to_emitted inside its fixed array of values.
    if (component.keys.size() != fields.size() || fields.size() > modifier::max_fields) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const ValueType& type = *component.keys[i].type;
      if (type.type != fields[i].type) return false;
      // The enumeration is compared by address. Equal lengths keep each word's position within
      // `members`, which append_value indexes without a check of its own.
      if (type.type == FieldType::Enumeration &&
          (type.enumeration != fields[i].enumeration || type.words.size() != type.enumeration->members.size())) {
        return false;
      }
      // This ties an omitted modifier to the runtime's default: record_tree leaves out a field
      // whose value equals that default, so a mismatch would change the meaning of a description
      // that omits the modifier. For `hour_base`, default word 1 differs from true_word 0 and
      // gives 0, the `false` of `is_12_hour_clock`.
      if (type.type != FieldType::Count && emitted_value(type, type.default_word) != fields[i].default_value) {
        return false;
      }
    }
  }
  return true;
}
// A table edit that breaks the pairing stops the build here instead of emitting a wrong field.
static_assert(tables_agree());

// The component of that name; none: null.
const ComponentType* find_component(Bytes name) noexcept {
  for (const ComponentType& component : components) {
    // The pointer refers to the constant table, so a Component can keep it for as long as it
    // likes.
    if (eq_ignore_ascii_case(name, component.name)) return &component;
  }
  return nullptr;
}

// The position of the key of that name.
std::optional<std::size_t> find_key(std::span<const Key> keys, Bytes name) noexcept {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The index serves three arrays at once: the keys, the component's written values and the
    // record's fields.
    if (eq_ignore_ascii_case(name, keys[i].name)) return i;
  }
  return std::nullopt;
}

// The word's position, or the count; none: "invalid modifier value".
StageResult<std::uint16_t> parse_value(const ValueType& type, const Spanned<Bytes>& value) {
  // Counts leave before the word search, which would find nothing in their empty list and reject
  // every number.
  if (type.type == FieldType::Count) {
    StageResult<NonZeroU16> number = parse_from_modifier_value(value);
    if (!number) return number.error();
    // Unwrapped to a plain number so that counts and word positions fit the same slot;
    // append_value wraps it as NonZeroU16 again when it is emitted.
    return number.value().value;
  }
  for (std::size_t i = 0; i < type.words.size(); ++i) {
    if (eq_ignore_ascii_case(value.value, type.words[i])) return static_cast<std::uint16_t>(i);
  }
  // The error carries the accepted words, unlike the one for a count, which has none to offer.
  return value.span.error("invalid modifier value", type.words);
}

// Converts in order and stops at the first failure, dropping what was resolved so far. It and
// Item::from_ast call each other, one level for each nested description.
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

}  // namespace

// count ::= '+'? digit+ , in 1..=65535
StageResult<NonZeroU16> parse_from_modifier_value(const Spanned<Bytes>& value) {
  Bytes digits = value.value;
  // Just one sign is removed: `+7` leaves `7`, a lone `+` leaves nothing and fails below, and in
  // `++7` the second sign fails as a non-digit.
  if (!digits.empty() && digits.front() == '+') digits = digits.subspan(1);
  if (digits.empty()) return value.span.error("invalid modifier value");
  std::uint32_t number = 0;
  for (std::uint8_t byte : digits) {
    if (byte < '0' || byte > '9') return value.span.error("invalid modifier value");
    number = number * 10 + (byte - '0');
    // Checked after each digit, so `number` is at most 65535 before the next step and 65535 * 10 +
    // 9 fits in 32 bits however long the input is. For `65536` the last step gives 6553 * 10 + 6,
    // which is over the limit.
    if (number > 0xFFFF) return value.span.error("invalid modifier value");
  }
  // Catches `0`, `+0` and `000`; leading zeros before another digit are fine, so `007` is 7.
  if (number == 0) return value.span.error("invalid modifier value");
  return NonZeroU16{static_cast<std::uint16_t>(number)};
}

namespace {

// The component of that name, with the modifiers in written order, each key
// before its value, the last value of a repeated key winning; then the
// required key.
StageResult<Component> component_from_ast(const Spanned<Bytes>& name, const std::vector<ast::Modifier>& modifiers) {
  const ComponentType* type = find_component(name.value);
  if (type == nullptr) return name.span.error("invalid component", component_names);
  // All values start out empty, and an empty one later means that the modifier was omitted.
  Component component{type, {}};
  const std::span<const Key> keys = type->keys;
  for (const ast::Modifier& modifier : modifiers) {
    const std::optional<std::size_t> key = find_key(keys, modifier.key.value);
    if (!key) return modifier.key.span.error("invalid modifier key", type->key_names);
    StageResult<std::uint16_t> value = parse_value(*keys[*key].type, modifier.value);
    if (!value) return value.error();
    // A repeated key overwrites the earlier value, but that value has already been checked, so an
    // invalid one is an error even when a valid one follows.
    component.values[*key] = value.value();
  }
  // Runs after the modifiers, so a bad key or value is reported ahead of a missing count. The
  // error points at the component's name, as there is no modifier to point at. In these tables
  // only `ignore` can fail here.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].type->type == FieldType::Count && !component.values[i]) {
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
      // Static because the item keeps a view of the byte, which must outlive this call. The escape
      // becomes an ordinary one-byte literal, so later steps need no case for it.
      static constexpr std::uint8_t bracket[] = {'['};
      return Item{Kind::Literal, Bytes(bracket), {}, {}};
    }
    case ast::Item::Kind::Component: {
      StageResult<format_item::Component> resolved = component_from_ast(item.text, item.modifiers);
      if (!resolved) return std::move(resolved.error());
      return Item{Kind::Component, {}, resolved.value(), {}};
    }
    case ast::Item::Kind::Optional:
    case ast::Item::Kind::First: break;
  }
  // Optional and First share this path: each nested description becomes one list of items, and
  // only the kind set at the end tells them apart.
  std::vector<std::vector<Item>> alternatives;
  alternatives.reserve(item.nested.size());
  for (ast::NestedFormatDescription& nested : item.nested) {
    StageResult<std::vector<Item>> items = items_from_ast(std::move(nested.items));
    if (!items) return std::move(items.error());
    alternatives.push_back(std::move(items.value()));
  }
  return Item{item.kind == ast::Item::Kind::Optional ? Kind::Optional : Kind::First, {}, {}, std::move(alternatives)};
}

// The outer optional is empty at the end of the input; the inner result holds an item or an error,
// from the parser or from resolving. Callers have to test both layers, in that order.
std::optional<StageResult<Item>> Resolver::next() {
  std::optional<StageResult<ast::Item>> item = parser_.next();
  if (!item) return std::nullopt;
  if (!*item) return std::move(item->error());
  return Item::from_ast(std::move(item->value()));
}

Resolver parse(ast::Parser parser) { return Resolver(parser); }

namespace {

// Every field filled in, with its default where the description left it out.
emitted::Component to_emitted(const Component& component) {
  const std::span<const Key> keys = component.type->keys;
  // Slots past the component's last key stay 0 and are not read, because record_tree stops at the
  // record's own field count.
  modifier::Values values{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ValueType& type = *keys[i].type;
    const std::optional<std::uint16_t>& written = component.values[i];
    if (type.type == FieldType::Count) {
      // component_from_ast has already refused a component without its count, so arriving here
      // means a Component was built some other way.
      if (!written) unreachable("required modifier was not set");
      values[i] = *written;
    } else {
      // The default is a word position too, so it goes through the same conversion as a written
      // word. With `year_base`, an omitted key gives word 0, which is not true_word 1, hence 0;
      // `iso_week` gives 1.
      values[i] = emitted_value(type, written.value_or(type.default_word));
    }
  }
  return {component.type->record, values};
}

}  // namespace

emitted::OwnedFormatItem into_owned(Item item) {
  using emitted::OwnedFormatItem;
  switch (item.kind) {
    // The bytes are copied, so the owned item no longer depends on the buffer that the resolved
    // item viewed.
    case Item::Kind::Literal: return {OwnedFormatItem::Kind::Literal, {item.bytes.begin(), item.bytes.end()}, {}, {}};
    case Item::Kind::Component: return {OwnedFormatItem::Kind::Component, {}, to_emitted(item.component), {}};
    case Item::Kind::Optional:
    case Item::Kind::First: break;
  }
  std::vector<OwnedFormatItem> converted;
  converted.reserve(item.alternatives.size());
  // The overload for lists folds each alternative into a single item, so there is one child per
  // alternative. An Optional therefore needs exactly one alternative to satisfy the check in
  // OwnedFormatItem::append_to.
  for (std::vector<Item>& alternative : item.alternatives) converted.push_back(into_owned(std::move(alternative)));
  const auto kind = item.kind == Item::Kind::Optional ? OwnedFormatItem::Kind::Optional : OwnedFormatItem::Kind::First;
  return {kind, {}, {}, std::move(converted)};
}

emitted::OwnedFormatItem into_owned(std::vector<Item> items) {
  // A single item stands for itself, with no Compound around it. Two or more are wrapped in one,
  // and an empty list also becomes a Compound, one with no items, which is emitted as an empty
  // slice.
  if (items.size() == 1) return into_owned(std::move(items.front()));
  std::vector<emitted::OwnedFormatItem> converted;
  converted.reserve(items.size());
  for (Item& item : items) converted.push_back(into_owned(std::move(item)));
  return {emitted::OwnedFormatItem::Kind::Compound, {}, {}, std::move(converted)};
}

}  // namespace zendal_macros::format_description::format_item
