// Text of token sequences laid out exactly as the compiler prints them
// (spaces between tokens, breaks in long lines, doc comments).
#pragma once

#include <span>
#include <string>

#include "proc_macro/print_token.hpp"
#include "proc_macro/token_stream.hpp"

namespace proc_macro {

// Prints a balanced sequence of tokens (Open and Close paired).
std::string print_tokens(std::span<const PrintToken> tokens);

// The model's streams, as the compiler prints a stream that a macro built:
// punctuation glued by its Joint spacing, every other token Alone.
std::vector<PrintToken> to_print_tokens(const TokenStream& stream);
std::string print_stream(const TokenStream& stream);
std::string print_group(const Group& group);

}  // namespace proc_macro
