/*
 * Turns a macro's name into its handler and the handler's result into one token stream. Five
 * entries share a template that parses the whole input into a record before emitting it, while the
 * sixth hands its input to a body that writes its table in pieces. They report failure through the
 * returned error, and the expansion step alone turns that error into tokens.
 */
#include "src/lib.hpp"

#include "proc_macro/optional.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"
#include "src/macros/date.hpp"
#include "src/macros/datetime.hpp"
#include "src/macros/format_description.hpp"
#include "src/macros/offset.hpp"
#include "src/macros/time.hpp"
#include "src/macros/utc_datetime.hpp"

namespace zendal_macros {

namespace {

// The frame of the five literal macros: parse the whole input into the
// record, then `const { <record's expression> }`, or the error.
template <class Record>
Optional<Error> expand_literal(TokenStream input, MacroResult<Record> (*parse)(Cursor&), TokenSink& out) {
  Cursor cursor(std::move(input));
  MacroResult<Record> record = parse(cursor);
  if (!record) return std::move(record).error();
  // A parser may stop at the first token it does not need: given `2024-02-29 12:00`, the date
  // parser ends before `12`, and this check rejects the rest.
  if (Optional<Error> leftover = expect_end(cursor)) return leftover;

  // Writing starts only after both checks pass, so a failed parse leaves `out` untouched.
  open_const_block(out);
  // The record is moved out because `append_to` may consume its owner.
  out.extend(into_token_stream(std::move(record).value()));
  out.close();
  return none;
}

}  // namespace

namespace entry {

Optional<Error> date(TokenStream input, TokenSink& out) {
  return expand_literal(std::move(input), &zendal_macros::date::parse, out);
}
Optional<Error> datetime(TokenStream input, TokenSink& out) {
  return expand_literal(std::move(input), &zendal_macros::datetime::parse, out);
}
Optional<Error> utc_datetime(TokenStream input, TokenSink& out) {
  return expand_literal(std::move(input), &zendal_macros::utc_datetime::parse, out);
}
Optional<Error> offset(TokenStream input, TokenSink& out) {
  return expand_literal(std::move(input), &zendal_macros::offset::parse, out);
}
Optional<Error> time(TokenStream input, TokenSink& out) {
  return expand_literal(std::move(input), &zendal_macros::time::parse, out);
}
Optional<Error> format_description(TokenStream input, TokenSink& out) {
  return format_description_body(std::move(input), out);
}

}  // namespace entry

const std::array<MacroEntry, 6> macros = {{
    {"date", &entry::date},
    {"datetime", &entry::datetime},
    {"utc_datetime", &entry::utc_datetime},
    {"offset", &entry::offset},
    {"time", &entry::time},
    {"format_description", &entry::format_description},
}};

TokenStream MacroEntry::expand(TokenStream input) const {
  proc_macro::TokenStreamBuilder out;
  // On error the builder is dropped unfinished, so the result never mixes a block with an error.
  if (Optional<Error> error = expand_into(std::move(input), out)) return error->to_compile_error();
  return std::move(out).finish();
}

// The result points into the static table, so callers must not free it.
const MacroEntry* find_macro(TextView name) noexcept {
  for (const MacroEntry& entry : macros) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace zendal_macros
