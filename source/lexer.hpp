// The source backend's lexer: Rust source text (edition 2021) to the token
// model, lexed as the compiler lexes it and converted the way the compiler
// hands tokens to a procedural macro. After a lexical error it goes on as the
// compiler does, with the token the compiler makes of what is wrong (a
// literal with a bad escape is still a literal), until an error the
// compiler stops at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/token_stream.hpp"
#include "source/diagnostic.hpp"
#include "source/print_token.hpp"
#include "source/source_map.hpp"

namespace source {

// When the compiler reports a lexical error, which decides what it does next.
enum class Stage : std::uint8_t {
  Lexing,          // as it lexes the file, before any macro runs; it goes on
  Fatal,           // likewise, and stops there: nothing after it is lexed or expanded
  AfterExpansion,  // once every macro has run: identifiers with emoji
  Last,            // after everything else, even after a Fatal error: lifetimes starting with a digit
};

struct LexError {
  Diagnostic diagnostic;
  Stage stage;
};

struct LexResult {
  proc_macro::TokenStream stream;  // as the compiler recovers it; only up to a Fatal error
  std::vector<LexError> errors;    // in the order the compiler reports them

  // Whether the compiler stops after these errors, running no macro.
  bool stopped() const noexcept;
};

// Lexes the whole text of `map`; every tree gets a span made by `map`. A group's
// span covers both its delimiters.
LexResult lex(SourceMap& map);

// The compiler-granularity tokens strictly inside `group_range`, a group that
// `lex` produced from `text` (delimiters included): glued operators,
// lifetimes and doc comments as one token each, nested groups as Open and
// Close, each with its spacing. The last token's spacing is Alone.
std::vector<PrintToken> lex_print_tokens(std::string_view text, ByteRange group_range);

// `char::escape_debug`, as the compiler applies it to a doc comment's text.
void append_escape_debug(std::string& out, char32_t c);

}  // namespace source
