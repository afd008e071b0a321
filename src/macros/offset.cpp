#include "src/macros/offset.hpp"

#include <utility>

#include "proc_macro/optional.hpp"
#include "src/foundation/calendar.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros::offset {

namespace {

constexpr std::int8_t max_hours = 25;

// One number of the offset as written, before the sign is applied. A part
// that is not written is 0 at the mixed-site span, which no check reports.
struct Part {
  Span span = Span::mixed_site();
  std::int8_t value = 0;
};

// sign := "+" | "-"; with neither, the token found instead (or the end) is the error.
MacroResult<std::int8_t> parse_sign(Cursor& cursor) {
  if (consume_punct('+', cursor)) return std::int8_t{1};
  if (consume_punct('-', cursor)) return std::int8_t{-1};
  if (Optional<TokenTree> found = cursor.next()) return Error(UnexpectedToken{std::move(*found)});
  return Error(MissingComponent{"sign", none, none});
}

MacroResult<Part> parse_part(TextView component, Cursor& cursor) {
  auto number = consume_number<std::int8_t>(component, cursor);
  if (!number) return std::move(number).error();
  return Part{number->first, number->second};
}

// The numbers as read are checked on both ends: a literal from the compiler's
// lexer carries no sign, but one that another macro built may (`-5`), and a
// negative field would give the offset two signs.
MacroResult<Part> check_part(TextView component, Part part, std::int8_t max) {
  if (part.value >= 0 && part.value <= max) return part;
  return Error(InvalidComponent{component, Text::decimal(part.value), part.span, part.span});
}

}  // namespace

// offset := "UTC" | "utc" | sign hour (":" minute (":" second)?)?
MacroResult<Offset> parse(Cursor& cursor) {
  if (consume_any_ident({"utc", "UTC"}, cursor)) return Offset{0, 0, 0};

  auto sign = parse_sign(cursor);
  if (!sign) return std::move(sign).error();
  auto hours = parse_part("hour", cursor);
  if (!hours) return std::move(hours).error();
  Part minutes, seconds;
  if (consume_punct(':', cursor)) {
    auto minute = parse_part("minute", cursor);
    if (!minute) return std::move(minute).error();
    minutes = *minute;
    if (consume_punct(':', cursor)) {
      auto second = parse_part("second", cursor);
      if (!second) return std::move(second).error();
      seconds = *second;
    }
  }

  constexpr auto max_minutes = static_cast<std::int8_t>(calendar::minutes_per_hour - 1);
  constexpr auto max_seconds = static_cast<std::int8_t>(calendar::seconds_per_minute - 1);
  if (auto checked = check_part("hour", *hours, max_hours); !checked) return std::move(checked).error();
  if (auto checked = check_part("minute", minutes, max_minutes); !checked) return std::move(checked).error();
  if (auto checked = check_part("second", seconds, max_seconds); !checked) return std::move(checked).error();

  auto signed_value = [factor = *sign](Part part) { return static_cast<std::int8_t>(factor * part.value); };
  return Offset{signed_value(*hours), signed_value(minutes), signed_value(seconds)};
}

void Offset::append_to(proc_macro::TokenStream& stream) const {
  TokenStream call;
  append_call(call, {"zendal", "UtcOffset", "__from_hms_unchecked"}, to_token_tree(hours), to_token_tree(minutes),
              to_token_tree(seconds));
  append_unsafe(stream, std::move(call));
}

}  // namespace zendal_macros::offset
