// Internal errors: conditions that the compiler's lexer or the program's
// structure rule out (see proc_macro/internal_error.hpp, where they are
// defined for the token model and the library alike).
#pragma once

#include "proc_macro/internal_error.hpp"

namespace zendal_macros {

using proc_macro::internal_error_prefix;
using proc_macro::InternalError;
using proc_macro::unreachable;

}  // namespace zendal_macros
