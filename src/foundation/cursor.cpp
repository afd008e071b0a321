#include "src/foundation/cursor.hpp"

#include <algorithm>
#include <optional>

#include "proc_macro/tree_walk.hpp"

namespace zendal_macros {

namespace {

using proc_macro::Delimiter;
using proc_macro::TokenTree;

bool is_invisible_group(const TokenTree& tree) {
  const proc_macro::Group* group = tree.as_group();
  return group != nullptr && group->delimiter() == Delimiter::None;
}

// `trees` with every invisible group replaced by its trees, at any depth.
std::vector<TokenTree> splice_invisible_groups(std::vector<TokenTree> trees) {
  if (std::none_of(trees.begin(), trees.end(), is_invisible_group)) return trees;
  std::vector<TokenTree> spliced;
  spliced.reserve(trees.size());
  proc_macro::TreeWalk walk(trees);
  while (const std::optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    if (is_invisible_group(*step->tree)) {
      walk.enter();
    } else {
      spliced.push_back(*step->tree);
    }
  }
  return spliced;
}

}  // namespace

Cursor::Cursor(proc_macro::TokenStream stream) : trees_(splice_invisible_groups(std::move(stream).into_trees())) {}

}  // namespace zendal_macros
