// The source backend's lexer: Rust source text (edition 2021) to the token
// model, lexed as the compiler lexes it and converted the way the compiler
// hands tokens to a procedural macro.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/token_stream.hpp"
#include "source/print_token.hpp"
#include "source/source_map.hpp"

namespace source {

// The first error in source order, with the compiler's message and range.
struct LexError {
  std::string message;
  ByteRange range;
};

struct LexResult {
  proc_macro::TokenStream stream;  // empty when `error` is set
  std::optional<LexError> error;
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
