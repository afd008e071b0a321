/*
 * Reads a date and then a time from one cursor, stopping at the first error, and expands the pair
 * into a single constructor call.
 */
#include "src/macros/utc_datetime.hpp"

#include <utility>

#include "proc_macro/optional.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::utc_datetime {

// utc_datetime := date time
MacroResult<UtcDateTime> parse(Cursor& cursor) {
  auto date = date::parse(cursor);
  if (!date) return std::move(date).error();
  auto time = time::parse(cursor);
  if (!time) return std::move(time).error();
  // Checked last: in `2024-02-29 12:00 UTC` both parts parse, and `UTC` is the leftover that
  // fails.
  if (Optional<Error> leftover = expect_end(cursor)) return std::move(*leftover);
  return UtcDateTime{*date, *time};
}

void UtcDateTime::append_to(proc_macro::TokenStream& stream) const {
  append_call(stream, {"zendal", "UtcDateTime", "new"}, into_token_stream(date), into_token_stream(time));
}

}  // namespace zendal_macros::utc_datetime
