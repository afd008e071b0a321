// The modifier records and enumerations of the emitted table, as the runtime
// library's `format_description::modifier` module names them: each record is
// its name and its fields, each field its name, its type and its value in the
// runtime's `default()`. The tables themselves are in modifier_tables.hpp.
//
// A record is emitted as one token tree: `«R :: default ( )»` (a group without
// delimiters) when every field has its default, else a block that starts from
// the default and assigns each field that differs, in the record's order:
//   { let mut __zendal_value = R :: default ( ) ; __zendal_value . f = V ; ... __zendal_value }
// `Ignore`, the one record with a count, has no default and is always
// `{ Ignore :: count ( n ) }`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "proc_macro/slice.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/token_stream_fwd.hpp"

namespace zendal_macros::format_description::emitted::modifier {

using proc_macro::Slice;
using proc_macro::TextView;

// An emitted enumeration: its name and its members' names in declaration
// order. A value of it is a member's position.
struct Enumeration {
  TextView name;
  Slice<const TextView> members;
};

// What a field holds: `bool` (0 or 1), a member of an enumeration (its
// position), or a `NonZero<u16>` count (the number).
enum class FieldType : std::uint8_t { Bool, Enumeration, Count };

struct Field {
  TextView name;
  FieldType type;
  const Enumeration* enumeration;  // for FieldType::Enumeration, else null
  std::uint16_t default_value;     // in the runtime's `default()`; a count has none
};

struct Record {
  TextView name;
  Slice<const Field> fields;
};

// The most fields any record has.
inline constexpr std::size_t max_fields = 5;
// A record's value: one value per field, in the record's order.
using Values = std::array<std::uint16_t, max_fields>;

// The record's one token tree (see the top of this file).
proc_macro::TokenTree record_tree(const Record& record, const Values& values);

}  // namespace zendal_macros::format_description::emitted::modifier
