// The printer's view of tokens: the compiler's own token granularity, which
// differs from the proc_macro model. Punctuation is glued into the compiler's
// multi-character operators (`::`, `..=`, `+=`), a lifetime is one token, a doc
// comment is one token, and every token carries the spacing the compiler's
// lexer gives it. Both the source lexer (for text as written) and the model
// walker (for streams a macro builds) produce this form for the printer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/span.hpp"
#include "proc_macro/token_stream.hpp"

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

// `_` and the strict and reserved keywords of edition 2021, which the
// layouts space as words that are no names (`if (x)`, not `f(x)`).
bool is_reserved_word(std::string_view word);

// The text of a group's delimiters: `(` and `)`, `[` and `]`, `{` and `}`;
// nothing for an invisible group.
std::string_view open_text(proc_macro::Delimiter delimiter);
std::string_view close_text(proc_macro::Delimiter delimiter);

// Turns the model's trees into the printer's tokens as they come: groups as
// Open, contents, Close (an invisible group's too); a negative literal as a
// hidden-joint `-` and the literal; a Joint `'` before an identifier as a
// lifetime; and punctuation glued into one operator while each character
// is Joint and the next one forms an operator with it. An operator whose
// last character is Joint waits for the next tree of its stream.
class PrintTokenizer {
 public:
  explicit PrintTokenizer(std::vector<PrintToken>& out) : out_(out) {}

  // A whole tree, a group with its contents.
  void tree(const proc_macro::TokenTree& tree);
  void open(proc_macro::Delimiter delimiter);
  // Closes the innermost group; with none open, nothing.
  void close();
  // The end of the stream: an operator still waiting is complete, and the
  // groups still open are closed.
  void finish();

 private:
  void leaf(const proc_macro::TokenTree& tree);
  void flush();

  std::vector<PrintToken>& out_;
  std::optional<PrintToken> waiting_;
  std::vector<proc_macro::Delimiter> open_;  // the groups opened and not yet closed, innermost last
};

}  // namespace source
