// The token cursor: a forward iterator over the top-level trees of a macro's
// input with one tree of lookahead. A delimited group is a single tree; an
// invisible group (how the compiler hands over a `literal` or `expr`
// fragment of a `macro_rules!` macro) is read as its contents, at any depth.
#pragma once

#include <cstddef>
#include <utility>

#include "proc_macro/optional.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/vector.hpp"

namespace zendal_macros {

using proc_macro::none;
using proc_macro::Optional;
using proc_macro::Vector;

class Cursor {
 public:
  explicit Cursor(proc_macro::TokenStream stream);

  // The next tree without taking it, or nullptr at the end of the input.
  const proc_macro::TokenTree* peek() const noexcept {
    return position_ < trees_.size() ? &trees_[position_] : nullptr;
  }
  // Takes the next tree.
  Optional<proc_macro::TokenTree> next() {
    if (position_ == trees_.size()) return none;
    return std::move(trees_[position_++]);
  }

 private:
  Vector<proc_macro::TokenTree> trees_;
  std::size_t position_ = 0;
};

}  // namespace zendal_macros
