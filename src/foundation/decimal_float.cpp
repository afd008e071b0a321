#include "src/foundation/decimal_float.hpp"

#include <locale.h>  // the C headers: newlocale and strtod_l are not in namespace std
#include <stdlib.h>

#include <charconv>  // with std::errc, which its results hold
#include <cstdint>
#include <limits>
#include <new>

#if defined(__APPLE__)
#include <xlocale.h>  // strtod_l
#endif

#include "proc_macro/vector.hpp"
#include "src/foundation/internal_error.hpp"

namespace zendal_macros::decimal_float {

bool is_well_formed(TextView text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  std::size_t mantissa_digits = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa_digits += digits();
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

namespace {

// The C library's locale objects: POSIX's, and the Microsoft C runtime's.
#if defined(_WIN32)
using LocaleHandle = _locale_t;
LocaleHandle new_c_locale() { return _create_locale(LC_NUMERIC, "C"); }
void free_locale(LocaleHandle locale) { _free_locale(locale); }
double strtod_in(const char* text, char** end, LocaleHandle locale) { return _strtod_l(text, end, locale); }
#else
using LocaleHandle = locale_t;
LocaleHandle new_c_locale() { return newlocale(LC_NUMERIC_MASK, "C", LocaleHandle{}); }
void free_locale(LocaleHandle locale) { freelocale(locale); }
double strtod_in(const char* text, char** end, LocaleHandle locale) { return strtod_l(text, end, locale); }
#endif

// A "C" locale object for one reading. Made per call, not cached: the library
// keeps nothing between calls, glibc hands out its built-in "C" object
// without allocating (some 10 ns a call), and elsewhere it is one small
// allocation per seconds value read, next to a compiler's work.
class CLocale {
 public:
  CLocale() : handle_(new_c_locale()) {
    if (handle_ == LocaleHandle{}) throw std::bad_alloc();  // "C" always exists: memory is what lacked
  }
  ~CLocale() { free_locale(handle_); }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;
  LocaleHandle get() const { return handle_; }

 private:
  LocaleHandle handle_;
};

#if ZENDAL_FLOAT_FROM_CHARS
// Whether a well-formed decimal float that the standard library reports as
// out of range is too large (rather than too small) for a double.
bool overflows(TextView text) {
  const std::size_t exponent_at = text.find_first_of("eE");
  const TextView mantissa = text.substr(0, exponent_at);
  std::int64_t exponent = 0;
  if (exponent_at != TextView::npos) {
    TextView digits = text.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    for (char d : digits) {
      exponent = exponent * 10 + (d - '0');
      if (exponent > 1'000'000'000) exponent = 1'000'000'000;
    }
    if (negative) exponent = -exponent;
  }
  // The decimal exponent of the leading significant digit.
  std::size_t point = mantissa.find('.');
  if (point == TextView::npos) point = mantissa.size();
  const std::size_t first_significant = mantissa.find_first_of("123456789");
  if (first_significant == TextView::npos) return false;  // zero never overflows
  const auto leading = first_significant < point ? static_cast<std::int64_t>(point - first_significant - 1)
                                                 : -static_cast<std::int64_t>(first_significant - point);
  return exponent + leading > 0;
}
#endif

}  // namespace

// strtod rounds correctly in every supported C library; with a locale object
// of its own it neither reads the process's decimal point nor races a thread
// that sets another.
double nearest_with_c_library(TextView text) {
  proc_macro::Vector<char> terminated(text.begin(), text.end());
  terminated.push_back('\0');
  const CLocale c_locale;
  char* end = nullptr;
  const double value = strtod_in(terminated.data(), &end, c_locale.get());  // HUGE_VAL, an infinity, on overflow
  if (end != terminated.data() + text.size()) unreachable("a checked float did not parse");
  return value;
}

#if ZENDAL_FLOAT_FROM_CHARS
double nearest_with_from_chars(TextView text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) return overflows(text) ? std::numeric_limits<double>::infinity() : 0.0;
  if (ec != std::errc() || end != text.data() + text.size()) unreachable("a checked float did not parse");
  return value;
}
#endif

proc_macro::Text shortest_text(double value) {
  using proc_macro::Text;
  char scientific[32];  // `-d.ddddddddddddddddde-308` at most
  const auto [end, ec] = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  if (ec != std::errc()) unreachable("a double did not fit its buffer");
  TextView text(scientific, static_cast<std::size_t>(end - scientific));
  // Only a finite value has an exponent; the others are `inf`, `-inf`, `nan`.
  if (text.find('e') == TextView::npos) return Text(text);

  Text out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  Text digit_text;
  for (char c : text.substr(0, e)) {
    if (c != '.') digit_text.push_back(c);
  }
  const TextView digits = digit_text;
  TextView exponent_text = text.substr(e + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // The digits are d.ddd × 10^exponent: the point goes after `point` of them.
  const int point = exponent + 1;
  const auto digit_count = static_cast<int>(digits.size());
  auto zeros = [&out](int count) {
    for (int i = 0; i < count; ++i) out.push_back('0');
  };
  if (point <= 0) {
    out.append("0.");
    zeros(-point);
    out.append(digits);
  } else if (point >= digit_count) {
    out.append(digits);
    zeros(point - digit_count);
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(point)));
    out.push_back('.');
    out.append(digits.substr(static_cast<std::size_t>(point)));
  }
  return out;
}

double nearest(TextView text) {
#if ZENDAL_FLOAT_FROM_CHARS
  return nearest_with_from_chars(text);
#else
  return nearest_with_c_library(text);
#endif
}

}  // namespace zendal_macros::decimal_float
