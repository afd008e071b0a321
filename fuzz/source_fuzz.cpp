// Any text as a Rust source file: lexed, and every invocation found expanded
// as zendal-expand expands it. Text that does not lex is skipped. A panic
// (an internal error reached from source text) is a finding, and so is an
// expansion without the properties of fuzz/check.hpp, one that differs when
// the same invocation is expanded through the C boundary, or again printing
// the expansion as it is made (as zendal-expand does), or an error reported
// outside its invocation, or a readable layout of the expansion (as
// zendal-expand prints it in place) that lexes to other tokens.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.hpp"
#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "tools/expand.hpp"
#include "tools/output.hpp"

namespace {

using zendal_macros::tools::Outcome;

// The tokens of a text, sorted, trailing commas left out: what a layout
// keeps (the readable one drops trailing commas and sorts imports).
std::vector<std::string> kept_tokens(const std::string& text) {
  const std::string group = "(" + text + ")";
  std::vector<std::string> out;
  for (const source::PrintToken& token : source::lex_print_tokens(group, {0, static_cast<std::uint32_t>(group.size())})) {
    if (token.kind == source::PrintToken::Kind::Close && !out.empty() && out.back() == ",") out.pop_back();
    out.push_back(token.kind == source::PrintToken::Kind::Open ? "(" : token.kind == source::PrintToken::Kind::Close ? ")" : token.text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The expansion in the readable layout, where the invocation stands.
std::string readable(const Outcome& outcome, const zendal_macros::tools::Invocation& invocation,
                     const source::SourceMap& map) {
  source::StringSink text;
  source::StreamPrinter printer(text, zendal_macros::tools::placement_of(map, invocation.range));
  for (const proc_macro::TokenTree& tree : outcome.expansion) printer.push(tree);
  std::move(printer).finish();
  return text.text;
}

bool within(source::ByteRange inner, source::ByteRange outer) {
  return inner.begin >= outer.begin && inner.end <= outer.end && inner.begin <= inner.end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  source::SourceMap map("fuzz.rs", std::string(reinterpret_cast<const char*>(data), size));
  source::LexResult lexed = source::lex(map);
  if (lexed.stopped()) return 0;  // as the compiler, run the macros after errors it goes on from
  for (const auto& invocation : zendal_macros::tools::find_invocations(lexed.stream, map)) {
    const Outcome outcome = zendal_macros::tools::run(invocation, map);
    if (outcome.kind == Outcome::Kind::Panic) zendal_fuzz::fail("panic: " + outcome.text);
    zendal_fuzz::check_expansion(invocation.macro, outcome.expansion);
    source::StringSink streamed;
    source::StreamPrinter printer(streamed);
    const Outcome printed = zendal_macros::tools::run(invocation, map, printer);
    if (printed.kind == Outcome::Kind::Expansion) std::move(printer).finish();
    const std::string& printed_text = printed.kind == Outcome::Kind::Expansion ? streamed.text : printed.text;
    if (printed.kind != outcome.kind || printed_text != outcome.text || printed.range != outcome.range) {
      zendal_fuzz::fail("expanded again, printed as it is made, another outcome", outcome.text + "\n---\n" + printed_text);
    }
    const std::string laid_out = readable(outcome, invocation, map);
    if (kept_tokens(laid_out) != kept_tokens(source::to_string(outcome.expansion))) {
      zendal_fuzz::fail("the readable layout changes the tokens", laid_out);
    }
    const proc_macro::TokenStream input = zendal_macros::tools::macro_input(invocation.input, map);
    zendal_fuzz::check_same(outcome.expansion, zendal_fuzz::expand_through_c_boundary(invocation.macro, input));
    if (outcome.kind == Outcome::Kind::Error && !within(outcome.range, invocation.range)) {
      zendal_fuzz::fail("error reported outside its invocation", outcome.text);
    }
  }
  return 0;
}
