// The owned item tree of the emitted table: each top-level item of a
// description becomes one `BorrowedFormatItem` constructor expression.
#pragma once

#include <cstdint>

#include "proc_macro/vector.hpp"
#include "src/format_description/emitted/component.hpp"

namespace zendal_macros::format_description::emitted {

using proc_macro::Vector;

struct OwnedFormatItem {
  enum class Kind : std::uint8_t { Literal, Component, Compound, Optional, First };

  Kind kind;
  Vector<std::uint8_t> bytes;          // Literal
  Component component{};               // Component
  Vector<OwnedFormatItem> items;  // Compound: any number, maybe none; Optional: exactly one; First: one per alternative

  // Appends `BorrowedFormatItem :: Member ...`; nested items recurse, within
  // the nesting limit the parser enforces.
  void append_to(proc_macro::TokenStream& stream) &&;
};

}  // namespace zendal_macros::format_description::emitted
