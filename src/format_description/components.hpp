// The components of the format-description language: each component's name,
// its modifier keys, the words each key's value may be, the word an omitted
// modifier stands for, and the record the component emits. Names, keys and
// words are compared ASCII case-insensitively. Here a modifier's value is
// checked against its key, and the record filled in with the defaults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/text_view.hpp"
#include "src/format_description/emitted/component.hpp"
#include "src/format_description/emitted/modifier.hpp"
#include "src/format_description/stage.hpp"
#include "src/foundation/non_zero.hpp"

namespace zendal_macros::format_description::components {

using proc_macro::Slice;
using proc_macro::TextView;

// The value type of a modifier: the words the description may write, and the
// word an omitted modifier stands for. A word becomes the emitted field's
// value: the enumeration's member at the same position, or a `bool` that is
// true for one word. A count has no words: it is read as a number.
struct ValueType {
  emitted::modifier::FieldType type;
  Slice<const TextView> words;
  std::uint16_t default_word;
  const emitted::modifier::Enumeration* enumeration;  // for FieldType::Enumeration
  std::uint16_t true_word;                            // for FieldType::Bool
};

// One key of a component and the type of its value.
struct Key {
  TextView name;
  const ValueType* type;
};

// A component: its name, its keys in comparison order (and their names, the
// words a misspelled key could have been), and the record it emits, whose
// fields are its keys in the same order. A count is required.
struct ComponentType {
  TextView name;
  Slice<const Key> keys;
  Slice<const TextView> key_names;
  const emitted::modifier::Record* record;
};

// What a description wrote for each key of a component, in key order: the
// position of the word among its value type's words, or a count; nothing
// where the modifier was left out.
using WrittenValues = std::array<Optional<std::uint16_t>, emitted::modifier::max_fields>;

// The component of that name; none: null.
const ComponentType* find_component(Bytes name) noexcept;
// The words a misspelled component name could have been.
Slice<const TextView> component_names() noexcept;
// The position of the component's key of that name.
Optional<std::size_t> find_key(const ComponentType& component, Bytes name) noexcept;

// A modifier's value checked against its key's type: the word's position, or
// the count; none: "invalid modifier value".
StageResult<std::uint16_t> parse_value(const ValueType& type, const Spanned<Bytes>& value);
// The `count` of `ignore`: `+`? digit+, at most 65535 and not 0.
StageResult<NonZeroU16> parse_ignore_count(const Spanned<Bytes>& value);

// The emitted record: every field filled in, with its default where the
// description left it out.
emitted::Component to_emitted(const ComponentType& type, const WrittenValues& values);

}  // namespace zendal_macros::format_description::components
