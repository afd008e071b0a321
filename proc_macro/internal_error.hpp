// Internal errors: conditions that the compiler's lexer or the program's
// structure rule out. They are the only exceptions the library throws; the C
// boundary turns one into a panic with its message. No input reaches them.
// Declared here, in the token model, so that its own checks (an empty
// Optional read) raise the same error as the library's.
#pragma once

#include <exception>

#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"

namespace proc_macro {

// The prefix of every internal error's message.
inline constexpr TextView internal_error_prefix = "internal error: entered unreachable code: internal error: ";

class InternalError : public std::exception {
 public:
  // The message is the prefix and `what`.
  explicit InternalError(TextView what);
  const char* what() const noexcept override;

 private:
  Text message_;  // ends in a NUL, for what()
};

// Throws an InternalError whose message is the prefix and `what`.
[[noreturn]] void unreachable(TextView what);

}  // namespace proc_macro
