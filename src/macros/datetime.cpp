#include "src/macros/datetime.hpp"

#include <utility>

#include "proc_macro/optional.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::datetime {

namespace {

// offset?    (absent only when the input ends after the time: an offset cut
// short after its sign or a `:` is the offset's error, not a missing offset)
MacroResult<Optional<offset::Offset>> parse_optional_offset(Cursor& cursor) {
  if (cursor.peek() == nullptr) return Optional<offset::Offset>();
  auto offset = offset::parse(cursor);
  if (!offset) return std::move(offset).error();
  return Optional<offset::Offset>(*offset);
}

}  // namespace

// datetime := date time offset?
MacroResult<DateTime> parse(Cursor& cursor) {
  auto date = date::parse(cursor);
  if (!date) return std::move(date).error();
  auto time = time::parse(cursor);
  if (!time) return std::move(time).error();
  auto offset = parse_optional_offset(cursor);
  if (!offset) return std::move(offset).error();
  if (Optional<Error> leftover = expect_end(cursor)) return std::move(*leftover);
  return DateTime{*date, *time, *offset};
}

void DateTime::append_to(proc_macro::TokenStream& stream) const {
  append_call(stream, {"zendal", "PrimitiveDateTime", "new"}, into_token_stream(date), into_token_stream(time));
  if (!offset) return;
  stream.push(punct('.'));
  stream.push(ident("assume_offset"));
  stream.push(group(Delimiter::Parenthesis, into_token_stream(*offset)));
}

}  // namespace zendal_macros::datetime
