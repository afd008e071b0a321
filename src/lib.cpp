#include "src/lib.hpp"

#include <algorithm>

#include "src/date.hpp"
#include "src/datetime.hpp"
#include "src/format_description_macro.hpp"
#include "src/offset.hpp"
#include "src/time.hpp"
#include "src/to_tokens.hpp"
#include "src/utc_datetime.hpp"

namespace zendal_macros {

namespace {

// The frame of the five literal macros: parse the whole input into the
// record, then `const { <record's expression> }`, or the error's output.
template <class Record>
TokenStream expand_literal(TokenStream input, MacroResult<Record> (*parse)(Cursor&)) {
  Cursor cursor(std::move(input));
  MacroResult<Record> record = parse(cursor);
  if (!record) return record.error().to_compile_error();
  if (const TokenTree* leftover = cursor.peek()) return Error(UnexpectedToken{*leftover}).to_compile_error();

  return const_block(into_token_stream(std::move(record).value()));
}

}  // namespace

namespace entry {

TokenStream date(TokenStream input) { return expand_literal(std::move(input), &zendal_macros::date::parse); }
TokenStream datetime(TokenStream input) { return expand_literal(std::move(input), &zendal_macros::datetime::parse); }
TokenStream utc_datetime(TokenStream input) { return expand_literal(std::move(input), &zendal_macros::utc_datetime::parse); }
TokenStream offset(TokenStream input) { return expand_literal(std::move(input), &zendal_macros::offset::parse); }
TokenStream time(TokenStream input) { return expand_literal(std::move(input), &zendal_macros::time::parse); }

TokenStream format_description(TokenStream input) {
  MacroResult<TokenStream> table = format_description_body(std::move(input));
  if (!table) return table.error().to_compile_error();
  return std::move(table).value();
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

const MacroEntry* find_macro(std::string_view name) noexcept {
  auto found = std::find_if(macros.begin(), macros.end(), [name](const MacroEntry& e) { return e.name == name; });
  return found == macros.end() ? nullptr : &*found;
}

}  // namespace zendal_macros
