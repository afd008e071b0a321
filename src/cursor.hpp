// The token cursor: a forward iterator over the top-level trees of a macro's
// input with one tree of lookahead. A group is a single tree.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "proc_macro/token_stream.hpp"

namespace zendal_macros {

class Cursor {
 public:
  explicit Cursor(proc_macro::TokenStream stream) : trees_(std::move(stream).into_trees()) {}

  // The next tree without taking it, or nullptr at the end of the input.
  const proc_macro::TokenTree* peek() const noexcept {
    return position_ < trees_.size() ? &trees_[position_] : nullptr;
  }
  // Takes the next tree.
  std::optional<proc_macro::TokenTree> next() {
    if (position_ == trees_.size()) return std::nullopt;
    return std::move(trees_[position_++]);
  }

 private:
  std::vector<proc_macro::TokenTree> trees_;
  std::size_t position_ = 0;
};

}  // namespace zendal_macros
