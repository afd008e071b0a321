// Placeholder layout until the compiler-exact printer lands: tokens separated
// by single spaces, none after a Joint punctuation character.
#include "proc_macro/printer.hpp"

namespace proc_macro {

namespace {

void print_into(std::string& out, const TokenStream& stream);

void print_tree(std::string& out, const TokenTree& tree) {
  if (const Group* group = tree.as_group()) {
    static constexpr const char* open[] = {"(", "{ ", "[", ""};
    static constexpr const char* close[] = {")", " }", "]", ""};
    auto d = static_cast<int>(group->delimiter());
    out += open[d];
    print_into(out, group->stream());
    out += close[d];
  } else {
    out += tree.to_string();
  }
}

void print_into(std::string& out, const TokenStream& stream) {
  bool space = false;
  for (const TokenTree& tree : stream) {
    if (space) out += ' ';
    print_tree(out, tree);
    const Punct* punct = tree.as_punct();
    space = punct == nullptr || punct->spacing() == Spacing::Alone;
  }
}

}  // namespace

std::string print_tokens(std::span<const PrintToken>) { return {}; }
std::vector<PrintToken> to_print_tokens(const TokenStream&) { return {}; }

std::string print_stream(const TokenStream& stream) {
  std::string out;
  print_into(out, stream);
  return out;
}

std::string print_group(const Group& group) {
  std::string out;
  print_tree(out, TokenTree(group));
  return out;
}

}  // namespace proc_macro
