// A walk over the trees of a stream, depth first and in order, with an
// explicit stack, so that a deeply nested stream cannot exhaust the call
// stack. Every walk that visits the trees of a stream goes through it: the
// wire encoder, the cursor's splicing of invisible groups, the printer, the
// search for invocations in source text, the fuzz targets' checks. Two
// non-recursive loops over trees are not walks of this kind and stay apart:
// the stream's destructor, which takes groups apart, and the wire decoder,
// which builds them.
#pragma once

#include <cstddef>

#include "proc_macro/optional.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/token_stream.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {

class TreeWalk {
 public:
  // A tree, with the stream it stands in and its place there; or, with `end`
  // set, the group whose entered contents have all been visited.
  struct Step {
    const TokenTree* tree;
    bool end;
    Slice<const TokenTree> siblings;
    std::size_t index;
  };

  TreeWalk() = default;
  explicit TreeWalk(Slice<const TokenTree> trees) { restart(trees); }

  // Walks `trees` from the start, keeping the storage of the walk before.
  void restart(Slice<const TokenTree> trees) {
    levels_.clear();
    levels_.push_back({trees, 0, nullptr});
    enterable_ = nullptr;
  }

  // The next step; none once the stream is done. A group is one step: its
  // trees are visited only when `enter` follows it.
  Optional<Step> next() {
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next < level.trees.size()) {
        const std::size_t at = level.next++;
        enterable_ = &level.trees[at];
        return Step{enterable_, false, level.trees, at};
      }
      const TokenTree* group = level.group;
      levels_.pop_back();
      if (group != nullptr) {
        enterable_ = nullptr;
        return Step{group, true, levels_.back().trees, levels_.back().next - 1};
      }
    }
    return none;
  }

  // Visits the contents of the group the last step returned next, then a
  // step that ends it. After any other step, nothing.
  void enter() {
    if (enterable_ == nullptr) return;
    if (const Group* group = enterable_->as_group()) levels_.push_back({group->stream().trees(), 0, enterable_});
    enterable_ = nullptr;
  }

  // Passes over the next `count` trees of the stream the last step is in.
  void skip(std::size_t count) {
    Level& level = levels_.back();
    level.next = level.next + count < level.trees.size() ? level.next + count : level.trees.size();
  }

 private:
  struct Level {
    Slice<const TokenTree> trees;
    std::size_t next;
    const TokenTree* group;  // the group these trees are the contents of; null at the top
  };
  Vector<Level> levels_;
  const TokenTree* enterable_ = nullptr;  // the last step's tree, unless it was an end or entered
};

}  // namespace proc_macro
