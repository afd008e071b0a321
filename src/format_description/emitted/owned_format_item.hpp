// The owned item tree of the emitted table: each top-level item of a
// description becomes one `BorrowedFormatItem` constructor expression.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "src/format_description/emitted/component.hpp"

namespace zendal_macros::format_description::emitted {

struct OwnedFormatItem {
  struct Literal {
    std::vector<std::uint8_t> bytes;
  };
  // May be empty.
  struct Compound {
    std::vector<OwnedFormatItem> items;
  };
  struct Optional {
    std::unique_ptr<OwnedFormatItem> item;  // never null
  };
  // One item per alternative.
  struct First {
    std::vector<OwnedFormatItem> items;
  };

  std::variant<Literal, Component, Compound, Optional, First> value;

  // Appends `BorrowedFormatItem :: Member ...`; nested items recurse, within
  // the nesting limit the parser enforces.
  void append_to(TokenStream& stream) &&;
};

}  // namespace zendal_macros::format_description::emitted
