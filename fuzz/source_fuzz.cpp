// Any text as a Rust source file: lexed, every invocation found and
// expanded. Lexing errors, compile errors and internal-error panics are all
// fine; crashes, hangs, leaks and out-of-bounds reads are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/expand.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  proc_macro::SourceMap map("fuzz.rs", std::string(reinterpret_cast<const char*>(data), size));
  proc_macro::LexResult lexed = proc_macro::lex(map);
  if (lexed.error) return 0;
  for (const auto& invocation : zendal_macros::tools::find_invocations(lexed.stream, map)) {
    (void)zendal_macros::tools::run(invocation, map);
  }
  return 0;
}
