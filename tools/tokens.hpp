// Small tests on token trees that reading Rust source text above the token
// level needs: the search for invocations, `cfg` evaluation and name
// resolution all ask them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "proc_macro/token_stream.hpp"

namespace zendal_macros::tools {

using proc_macro::Delimiter;
using proc_macro::Spacing;
using proc_macro::TokenTree;

inline bool is_punct(const TokenTree& tree, char ch, std::optional<Spacing> spacing = std::nullopt) {
  const proc_macro::Punct* punct = tree.as_punct();
  return punct != nullptr && punct->as_char() == ch && (!spacing || punct->spacing() == *spacing);
}

// An identifier's name as the compiler compares it: `r#date` is `date`.
inline std::optional<std::string_view> ident_name(const TokenTree& tree) {
  const proc_macro::Ident* ident = tree.as_ident();
  if (ident == nullptr) return std::nullopt;
  std::string_view name = ident->to_string();
  if (name.starts_with("r#")) name.remove_prefix(2);
  return name;
}

// Whether the tree is the identifier `word`, written plainly (a keyword
// written raw, `r#mod`, is an identifier, not the keyword).
inline bool is_keyword(const TokenTree& tree, std::string_view word) {
  const proc_macro::Ident* ident = tree.as_ident();
  return ident != nullptr && ident->to_string() == word;
}

inline const proc_macro::Group* as_group(const TokenTree& tree, Delimiter delimiter) {
  const proc_macro::Group* group = tree.as_group();
  return group != nullptr && group->delimiter() == delimiter ? group : nullptr;
}

// `::` at trees[at]: a joint `:` and a `:` (joint itself before `*`).
inline bool is_path_separator(std::span<const TokenTree> trees, std::size_t at) {
  return at + 1 < trees.size() && is_punct(trees[at], ':', Spacing::Joint) && is_punct(trees[at + 1], ':');
}

// `=>` at trees[at].
inline bool is_fat_arrow(std::span<const TokenTree> trees, std::size_t at) {
  return at + 1 < trees.size() && is_punct(trees[at], '=', Spacing::Joint) && is_punct(trees[at + 1], '>');
}

// An attribute at trees[at]: `#` then a bracket group (outer), or `#`, `!`
// and a bracket group (inner). The index of its bracket group, if it is one.
inline std::optional<std::size_t> attribute_at(std::span<const TokenTree> trees, std::size_t at, bool inner) {
  const std::size_t bracket = at + (inner ? 2 : 1);
  if (bracket >= trees.size() || !is_punct(trees[at], '#')) return std::nullopt;
  if (inner && !is_punct(trees[at + 1], '!')) return std::nullopt;
  if (as_group(trees[bracket], Delimiter::Bracket) == nullptr) return std::nullopt;
  return bracket;
}

}  // namespace zendal_macros::tools
