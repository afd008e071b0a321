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
#include <utility>
#include <vector>

#include "proc_macro/token_sink.hpp"
#include "source/lexer.hpp"
#include "source/source_map.hpp"
#include "tools/cfg.hpp"
#include "tools/names.hpp"

namespace zendal_macros::tools {

using source::ByteRange;

// One `name!(...)` in the text, optionally behind a path (`zendal::macros::date!(...)`).
struct Invocation {
  std::string macro;          // which of the six: `date` for `d!` after `use zendal::macros::date as d`
  std::string path;           // as the compiler names it in notes: `zendal::macros::date`, `d`
  ByteRange range;            // the whole invocation, path included
  proc_macro::TokenStream input;  // the tokens between its delimiters
};

// Every invocation named like one of the six macros, at any depth, in source
// order, whatever is imported and whatever `cfg` says: for text written for
// the macros alone (tests, benchmarks, fuzzing). The inside of an invocation
// is not searched: it is that macro's input.
std::vector<Invocation> find_invocations(const proc_macro::TokenStream& file, const source::SourceMap& map);

// How a file is compiled, as far as finding its invocations needs it.
struct FileContext {
  FileRole role = FileRole::CrateRoot;
  // Every configuration the file is compiled in (`cargo build` and `cargo
  // test` compile a library's files twice, with and without `test`): an
  // invocation is checked when it is ours in any of them.
  std::vector<Configuration> configurations;
};

// The context cargo's layout gives the file at `path`, `base` being the
// configuration of the build (the host's, `--cfg`'s additions): a crate
// root or a module by the place of the file (src/main.rs, src/lib.rs,
// src/bin/*.rs and the files directly in tests/, examples/ and benches/, or
// their */main.rs, are roots, and so is a file outside any of these folders;
// another file under them is a module); compiled with `test` under tests/
// and benches/, without it under examples/, both ways elsewhere.
FileContext file_context(std::string_view path, const Configuration& base);

struct Resolved {
  std::vector<Invocation> invocations;  // what the compiler expands as ours, in source order
  // The messages of the notes to print for the file: what was left
  // unchecked because something the text does not show may bring it, one
  // note for each thing that does.
  std::vector<std::string> notes;
  // The file's `mod x;` declarations, each with the configurations that
  // keep it, in which its file is compiled; in source order.
  std::vector<std::pair<ModuleDeclaration, std::vector<Configuration>>> modules;
};

// The invocations of `file`, lexed from `map`, that the compiler expands as
// one of ours, as far as the text shows it (tools/names.hpp says how far).
Resolved resolve_invocations(const proc_macro::TokenStream& file, const source::SourceMap& map,
                             const FileContext& context);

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
  proc_macro::TokenStream expansion;  // the tokens the macro returned (see run)
  std::optional<DescriptionDetail> detail = std::nullopt;  // Error of format_description!, inside the description
};

// A macro's input as the compiler's bridge hands it over: every top-level
// group with the text the compiler prints for it (the macros print a group
// only with that text, in messages).
proc_macro::TokenStream macro_input(const proc_macro::TokenStream& arguments, const source::SourceMap& map);

// Expands one invocation, its input made by macro_input: an expansion's
// tokens in Outcome::expansion, their text in Outcome::text.
Outcome run(const Invocation& invocation, const source::SourceMap& map);

// The same, but an expansion goes to `out` as the macro makes it, so that a
// long one is never held whole: Outcome::text and Outcome::expansion stay
// empty for it (an error's tokens are kept either way). The macro writes
// nothing when it fails; a panic may come after part of an expansion.
Outcome run(const Invocation& invocation, const source::SourceMap& map, proc_macro::TokenSink& out);

// The word of `words` nearest to `written` (ASCII case aside), if one is
// close, picked as the compiler picks the names it suggests: by edit
// distance (a swap of neighbours is one edit), a difference in length
// costing less, within a third of the written length (at least 1).
std::optional<std::string_view> nearest_spelling(std::string_view written,
                                                 proc_macro::Slice<const proc_macro::TextView> words);

// Convenience for tests: lexes `input` as the whole text between the
// delimiters of `macro!(...)` and expands it. A lexing error is an Error.
struct TextOutcome {
  Outcome outcome;
  std::string source;  // the text the ranges index: "macro!(" + input + ")"
  std::string reported() const { return source.substr(outcome.range.begin, outcome.range.end - outcome.range.begin); }
};
TextOutcome expand_text(std::string_view macro, std::string_view input);

}  // namespace zendal_macros::tools
