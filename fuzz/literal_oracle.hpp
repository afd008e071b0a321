// What the five literal macros must give for an input, worked out from its
// tokens alone, without the library's code: a reading of each macro's
// grammar of its own, numbers read exactly from their digits, and calendar
// arithmetic of its own (a month-length table and the leap rule summed over
// a 400-year cycle, ISO weeks found from the Thursday of each week rather
// than from a formula over 4 January). It knows:
// - the value: the year and day of the year of every date form (a week date
//   may fall in the year before or after), the time on the 24-hour clock
//   from either period, the fraction of a second rounded half away from
//   zero to the nanosecond and kept within its second, the offset's fields
//   with the one sign applied to each, and which calls a date-time makes;
// - or the error: its message (each component's name and the value as
//   written or as read, a second as the shortest text of its float) and the
//   tokens it is reported at, for every way an input can be wrong, in the
//   order the grammar reads it: a token missing, of another kind, a number
//   that does not read as its kind, a value out of its range, a token left over.
//
// A fraction that lies within a double's precision of a rounding boundary
// (half a nanosecond, or the next whole second) is rounded as the double the
// compiler reads from it rounds, since the digits alone cannot say what the
// macro sees.
#pragma once

#include <string_view>

#include "proc_macro/token_stream.hpp"

namespace zendal_fuzz {

// Fails unless `expansion`, the library's expansion of `macro!(input)` for one
// of date, time, offset, datetime and utc_datetime, is what the oracle
// expects: the same constructor calls with the same values, or a
// compile_error! with the same message at the same tokens.
void check_literal_oracle(std::string_view macro, const proc_macro::TokenStream& input,
                          const proc_macro::TokenStream& expansion);

}  // namespace zendal_fuzz
