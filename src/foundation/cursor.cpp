/*
 * Flattens the input once, as the cursor is built, so that reading it afterwards is plain indexing
 * into a vector with no invisible group at its top level.
 */
#include "src/foundation/cursor.hpp"

#include "proc_macro/optional.hpp"
#include "proc_macro/tree_walk.hpp"

namespace zendal_macros {

namespace {

using proc_macro::Delimiter;
using proc_macro::TokenTree;

bool is_invisible_group(const TokenTree& tree) {
  const proc_macro::Group* group = tree.as_group();
  return group != nullptr && group->delimiter() == Delimiter::None;
}

bool has_invisible_group(const Vector<TokenTree>& trees) {
  for (const TokenTree& tree : trees) {
    if (is_invisible_group(tree)) return true;
  }
  return false;
}

// `trees` with every invisible group replaced by its trees, at any depth.
Vector<TokenTree> splice_invisible_groups(Vector<TokenTree> trees) {
  if (!has_invisible_group(trees)) return trees;
  Vector<TokenTree> spliced;
  spliced.reserve(trees.size());
  proc_macro::TreeWalk walk(trees);
  while (const Optional<proc_macro::TreeWalk::Step> step = walk.next()) {
    if (step->end) continue;
    if (is_invisible_group(*step->tree)) {
      // The group's own trees come next from the walk, so nested invisible groups unfold without
      // recursion.
      walk.enter();
    } else {
      // A delimited group is kept whole and not entered, so invisible groups inside it remain in
      // its stream.
      spliced.push_back(*step->tree);
    }
  }
  return spliced;
}

}  // namespace

Cursor::Cursor(proc_macro::TokenStream stream) : trees_(splice_invisible_groups(std::move(stream).into_trees())) {}

}  // namespace zendal_macros
