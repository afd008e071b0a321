// Any text as a Rust source file: lexed, and every invocation found expanded
// as zendal-expand expands it. Text that does not lex is skipped. A panic
// (an internal error reached from source text) is a finding, and so is an
// expansion without the properties of fuzz/check.hpp, one that differs when
// the same invocation is expanded through the C boundary, or again printing
// the expansion as it is made (as zendal-expand does), or an error reported
// outside its invocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.hpp"
#include "tools/expand.hpp"

namespace {

using zendal_macros::tools::Outcome;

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
    const Outcome printed = zendal_macros::tools::run(invocation, map, zendal_macros::tools::Keep::Text);
    if (printed.kind != outcome.kind || printed.text != outcome.text || printed.range != outcome.range) {
      zendal_fuzz::fail("expanded again, printed as it is made, another outcome", outcome.text + "\n---\n" + printed.text);
    }
    const proc_macro::TokenStream input = zendal_macros::tools::macro_input(invocation.input, map);
    zendal_fuzz::check_same(outcome.expansion, zendal_fuzz::expand_through_c_boundary(invocation.macro, input));
    if (outcome.kind == Outcome::Kind::Error && !within(outcome.range, invocation.range)) {
      zendal_fuzz::fail("error reported outside its invocation", outcome.text);
    }
  }
  return 0;
}
