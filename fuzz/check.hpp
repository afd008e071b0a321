// What every fuzz target checks of an expansion. A property that does not
// hold is a finding: the target prints what failed and aborts, so libFuzzer
// stops and saves the input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/token_stream.hpp"

namespace zendal_fuzz {

// Prints `what` (and `detail`, when given) and aborts.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

// The properties of one macro's expansion:
// - it is exactly one `::core::compile_error!("message")` invocation, with a
//   non-empty message, or exactly one `const` block whose constructor calls
//   are the ones `macro` emits;
// - every emitted value lies in its range: a year within ±999999 and an
//   ordinal within that year, an hour below 24, minutes and seconds below 60,
//   a nanosecond of at most 999999999, offset fields of at most 25 hours and
//   59 minutes and seconds with one sign, a nonzero `Ignore` count;
// - printing it and lexing the text again gives the same tokens.
// While a record is kept (see `start_record`), the expansion is added to it.
void check_expansion(std::string_view macro, const proc_macro::TokenStream& expansion);

// The same input gave the same output: the two streams are equal tree for
// tree, spans and literal kinds included.
void check_same(const proc_macro::TokenStream& first, const proc_macro::TokenStream& second);

// The expansion of `input` through the C boundary, as the compiler's bridge
// calls it, decoded; anything but an expansion is a finding.
proc_macro::TokenStream expand_through_c_boundary(std::string_view macro, const proc_macro::TokenStream& input);

// Why the compiler's bridge could never hand over `input` as a macro's input,
// or nothing when it could. What the bridge hands over, at the top level and
// inside invisible groups at any depth (it sends no contents of a delimited
// group, and the macros never look inside one):
// - an identifier whose text lexes as that one identifier (NFC, no raw `_`,
//   `self`, `super`, `crate` or `Self`);
// - a punctuation character that the compiler has: =<>!~+-*/%^&|@.,;:#$?'
// - a literal, made from its text (never as an integer constructor's), whose
//   text is one literal: a number as the lexer reads it, with a `-` of its
//   own when another macro made it so, or a quoted literal whose quotes,
//   `#`s and suffix close where they must, whatever its escapes mean (the
//   compiler reports a bad escape and still hands the literal over);
// - a delimited group that carries the compiler's text of it, its
//   delimiters around its contents; an invisible group carries none;
// - every text UTF-8.
// Spans are left alone: the macros only copy them.
std::optional<std::string> not_from_compiler(const proc_macro::TokenStream& input);

// An emitted call: the path before a parenthesized group (`zendal::Date::
// __from_ordinal_date_unchecked`, `assume_offset`), and its arguments when
// every one is an integer literal followed by `,`, as the literal macros
// write them.
struct Call {
  std::string path;
  std::optional<std::vector<std::int64_t>> integers;
};
// Every call of the expansion, at any depth, in the order written.
std::vector<Call> calls(const proc_macro::TokenStream& expansion);
// The calls as one line: `zendal::Date::__from_ordinal_date_unchecked(2024, 60)`,
// a call whose arguments are not all integers with `(...)`, calls apart by a space.
std::string describe(const std::vector<Call>& calls);

// The message and the two spans of a `::core::compile_error!("message")`
// expansion that has the properties above; nothing for any other expansion.
struct CompileError {
  std::string message;
  proc_macro::Span start, end;
};
std::optional<CompileError> compile_error(const proc_macro::TokenStream& expansion);

// The golden record (fuzz/golden_main.cpp): while one is kept, every checked
// expansion is written to it as a line, `macro => expansion` or `macro =>
// error "message" at ...`, after the lines the target adds. Fuzzing keeps
// no record.
void start_record(std::string& out);
void stop_record();
bool recording();
// Adds a line. With `input`, errors at the spans of its trees name them by
// their text until the next call.
void record(std::string_view line, const proc_macro::TokenStream* input = nullptr);

}  // namespace zendal_fuzz
