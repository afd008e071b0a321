// What every fuzz target checks of an expansion. A property that does not
// hold is a finding: the target prints what failed and aborts, so libFuzzer
// stops and saves the input.
#pragma once

#include <string_view>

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
void check_expansion(std::string_view macro, const proc_macro::TokenStream& expansion);

// The same input gave the same output: the two streams are equal tree for
// tree, spans and literal kinds included.
void check_same(const proc_macro::TokenStream& first, const proc_macro::TokenStream& second);

// The expansion of `input` through the C boundary, as the compiler's bridge
// calls it, decoded; anything but an expansion is a finding.
proc_macro::TokenStream expand_through_c_boundary(std::string_view macro, const proc_macro::TokenStream& input);

}  // namespace zendal_fuzz
