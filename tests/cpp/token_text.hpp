// The test tables' rendering of emitted tokens.
#pragma once

#include <string>

#include "proc_macro/token_stream.hpp"
#include "source/printer.hpp"

namespace zendal_macros::testing {

using proc_macro::Delimiter;
using proc_macro::Spacing;
using proc_macro::TokenStream;
using proc_macro::TokenTree;

// Tokens one space apart; a Joint punctuation character glued to the next
// one (`::`); groups with their delimiters, `( )` when empty; a group without
// delimiters as «…».
inline std::string render(const TokenStream& stream) {
  std::string out;
  bool glue = true;
  for (const TokenTree& tree : stream) {
    if (!glue) out += ' ';
    glue = false;
    if (const auto* group = tree.as_group()) {
      const std::string inner = render(group->stream());
      switch (group->delimiter()) {
        case Delimiter::Parenthesis: out += inner.empty() ? "( )" : "( " + inner + " )"; break;
        case Delimiter::Brace: out += inner.empty() ? "{ }" : "{ " + inner + " }"; break;
        case Delimiter::Bracket: out += inner.empty() ? "[ ]" : "[ " + inner + " ]"; break;
        case Delimiter::None: out += "«" + inner + "»"; break;
      }
    } else {
      out += source::to_string(tree);
      const auto* punct = tree.as_punct();
      glue = punct != nullptr && punct->spacing() == Spacing::Joint;
    }
  }
  return out;
}

}  // namespace zendal_macros::testing
