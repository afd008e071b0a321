// Internal errors: conditions that the compiler's lexer or the program's
// structure rule out. They are the only exceptions the library throws; the C
// boundary turns one into a panic with its message. No input reaches them.
#pragma once

#include <stdexcept>
#include <string_view>

namespace zendal_macros {

// The prefix of every internal error's message.
inline constexpr std::string_view internal_error_prefix = "internal error: entered unreachable code: internal error: ";

class InternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws an InternalError whose message is the prefix and `what`.
[[noreturn]] void unreachable(std::string_view what);

}  // namespace zendal_macros
