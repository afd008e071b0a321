#include "src/foundation/cursor.hpp"

#include <algorithm>
#include <span>

namespace zendal_macros {

namespace {

using proc_macro::Delimiter;
using proc_macro::TokenTree;

bool is_invisible_group(const TokenTree& tree) {
  const proc_macro::Group* group = tree.as_group();
  return group != nullptr && group->delimiter() == Delimiter::None;
}

// `trees` with every invisible group replaced by its trees, at any depth.
// An explicit stack keeps deep nesting off the call stack.
std::vector<TokenTree> splice_invisible_groups(std::vector<TokenTree> trees) {
  if (std::none_of(trees.begin(), trees.end(), is_invisible_group)) return trees;
  std::vector<TokenTree> spliced;
  spliced.reserve(trees.size());
  std::vector<std::pair<std::span<const TokenTree>, std::size_t>> stack{{trees, 0}};
  while (!stack.empty()) {
    auto& [level, next] = stack.back();
    if (next == level.size()) {
      stack.pop_back();
      continue;
    }
    const TokenTree& tree = level[next++];
    if (is_invisible_group(tree)) {
      stack.push_back({tree.as_group()->stream().trees(), 0});  // `level` is not used after this
    } else {
      spliced.push_back(tree);
    }
  }
  return spliced;
}

}  // namespace

Cursor::Cursor(proc_macro::TokenStream stream) : trees_(splice_invisible_groups(std::move(stream).into_trees())) {}

}  // namespace zendal_macros
