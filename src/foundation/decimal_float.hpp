// Decimal floats as the seconds of a time literal are written: their shape,
// and the double nearest to them, read the same under every locale and on
// every thread (the library runs inside the compiler, whose host may have set
// a locale, and another thread may switch it at any moment); and back, the
// shortest decimal text of a double, for messages.
#pragma once

#include <version>

#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"

// Whether std::from_chars reads doubles: libstdc++ from 11 and MSVC do;
// libc++ did not for long (macOS).
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define ZENDAL_FLOAT_FROM_CHARS 1
#else
#define ZENDAL_FLOAT_FROM_CHARS 0
#endif

namespace zendal_macros::decimal_float {

using proc_macro::TextView;

// Digits with an optional '.' (a digit before or after it), then an optional
// exponent: `e` or `E`, an optional sign, digits. No sign in front.
bool is_well_formed(TextView text);

// The double nearest to a well-formed `text` (ties to even), infinity past the
// largest double, zero at or below half the smallest subnormal. Read with
// std::from_chars where the standard library has it for doubles, else with
// the C library as below.
double nearest(TextView text);

// The same value read by the C library's strtod with a "C" locale object of
// its own, so that neither the process's locale nor a thread that changes it
// is consulted. Compiled everywhere, so that the tests compare it with
// from_chars where that is the one chosen.
double nearest_with_c_library(TextView text);

#if ZENDAL_FLOAT_FROM_CHARS
// The same value read by std::from_chars.
double nearest_with_from_chars(TextView text);
#endif

// The shortest decimal that reads back as `value`, in positional notation:
// its shortest digits, then zeros (`45053761388739350000`, not the binary
// value's exact `45053761388739346432`), without a `.` for a whole number:
// `60`, `60.5`, `inf`.
proc_macro::Text shortest_text(double value);

}  // namespace zendal_macros::decimal_float
