// Runs the macros over Rust source text, as the compiler would: finds every
// invocation, hands its input to the macro's entry and reads the result back
// as an expansion, a compile error with its byte range, or a panic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source/lexer.hpp"
#include "source/source_map.hpp"

namespace zendal_macros::tools {

using source::ByteRange;

// One `name!(...)` in the text, optionally behind a path (`zendal::macros::date!(...)`).
struct Invocation {
  std::string macro;          // the macro's name
  std::string path;           // as the compiler names it in notes: `zendal::macros::date`
  ByteRange range;            // the whole invocation, path included
  proc_macro::TokenStream input;  // the tokens between its delimiters
};

// Every invocation of one of the six macros, at any depth, in source order.
// The inside of an invocation is not searched: it is that macro's input.
std::vector<Invocation> find_invocations(const proc_macro::TokenStream& file, const source::SourceMap& map);

// An error inside a format description, beyond the compiler's message: the
// description compiler knows which bytes are wrong.
struct DescriptionDetail {
  std::string message;             // the error's message, which names what is wrong there
  std::optional<ByteRange> range;  // those bytes in the source text, when the literal has no escapes
  std::size_t item;                // 1-based, the top-level item of the description they are in
  std::string written;             // those bytes, decoded
  std::optional<std::string_view> suggestion;  // the nearest valid spelling of a misspelled word
};

struct Outcome {
  enum class Kind { Expansion, Error, Panic };
  Kind kind;
  std::string text;     // the expansion's text, the error's message, or the panic's message
  ByteRange range{};    // Error: from the start of its start span to the end of its end span
  // Error: its tokens resolve at the macro's own site (they always do), for
  // which the compiler adds a note naming the macro.
  bool originates_in_macro = false;
  proc_macro::TokenStream expansion;  // the tokens the macro returned (see Keep)
  std::optional<DescriptionDetail> detail = std::nullopt;  // Error of format_description!, inside the description
};

// A macro's input as the compiler's bridge hands it over: every top-level
// group with the text the compiler prints for it (the macros print a group
// only with that text, in messages).
proc_macro::TokenStream macro_input(const proc_macro::TokenStream& arguments, const source::SourceMap& map);

// What `run` keeps of an expansion besides its text.
enum class Keep : std::uint8_t {
  Tokens,  // the tokens too, in Outcome::expansion
  Text,    // the text alone, printed as the expansion is made, so that a long
           // one is never held whole (an error's tokens are kept either way)
};

// Expands one invocation, its input made by macro_input.
Outcome run(const Invocation& invocation, const source::SourceMap& map, Keep keep = Keep::Tokens);

// The word of `words` nearest to `written` (ASCII case aside), if one is
// close, picked as the compiler picks the names it suggests: by edit
// distance (a swap of neighbours is one edit), a difference in length
// costing less, within a third of the written length (at least 1).
std::optional<std::string_view> nearest_spelling(std::string_view written, std::span<const std::string_view> words);

// Convenience for tests: lexes `input` as the whole text between the
// delimiters of `macro!(...)` and expands it. A lexing error is an Error.
struct TextOutcome {
  Outcome outcome;
  std::string source;  // the text the ranges index: "macro!(" + input + ")"
  std::string reported() const { return source.substr(outcome.range.begin, outcome.range.end - outcome.range.begin); }
};
TextOutcome expand_text(std::string_view macro, std::string_view input);

}  // namespace zendal_macros::tools
