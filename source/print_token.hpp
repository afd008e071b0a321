// The printer's view of tokens: the compiler's own token granularity, which
// differs from the proc_macro model. Punctuation is glued into the compiler's
// multi-character operators (`::`, `..=`, `+=`), a lifetime is one token, a doc
// comment is one token, and every token carries the spacing the compiler's
// lexer gives it. Both the source lexer (for text as written) and the model
// walker (for streams a macro builds) produce this form for the printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "proc_macro/span.hpp"

namespace source {

// Alone: followed by whitespace, a comment, or the end of the input.
// Joint: immediately followed by a punctuation token.
// JointHidden: immediately followed by a token that is not punctuation.
enum class PrintSpacing : std::uint8_t { Alone, Joint, JointHidden };

struct PrintToken {
  enum class Kind : std::uint8_t {
    Ident,            // text as printed, `r#` included for a raw identifier
    Lifetime,         // `'a`, `'r#a`
    Literal,          // the literal's text
    Punct,            // one compiler operator, possibly several characters
    LineDocComment,   // the whole comment as written, `///...` or `//!...`
    BlockDocComment,  // `/**...*/` or `/*!...*/`
    Open,             // opening delimiter of `delimiter`
    Close,            // closing delimiter of `delimiter`
  };

  Kind kind;
  std::string text;  // empty for Open and Close
  proc_macro::Delimiter delimiter = proc_macro::Delimiter::None;
  // For Close: the spacing after the closing delimiter. For Open: after the
  // opening one; a brace group prints `{ a }` only when its `{` is Alone.
  PrintSpacing spacing = PrintSpacing::Alone;
};

// Whether the compiler glues the punctuation character `next` onto the
// operator `op` (one or more characters) that it immediately follows:
// `:` onto `:`, `=` onto `<<`, `.` onto `..`.
bool glues(std::string_view op, char next);

}  // namespace source
