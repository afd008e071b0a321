// Decimal floats that are hard to read right, a generator of many more, and
// the process-wide locale changes they are read under: the decimal float
// reader's tests and zendal_float_check (the libc++ build's check) share them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace zendal_macros::float_inputs {

// Locales whose decimal point is not '.': a comma, and U+066B ARABIC DECIMAL
// SEPARATOR, two bytes in UTF-8.
inline constexpr const char* other_locales[] = {"de_DE.UTF-8", "ps_AF.UTF-8"};

// Whether the C library knows the locale `name` (the process's locale is not touched).
bool installed(const char* name);

// The names of `other_locales` that are installed.
std::vector<const char*> installed_other_locales();

// The process's locale set to `name` (LC_ALL) while this lives, then restored.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name);
  ~ProcessLocale();
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;

 private:
  std::string previous_;
};

// Another thread that sets the process's locale to each of `names` and "C"
// in turn, without pause, while this lives; the "C" locale stays after it.
class LocaleSwitcher {
 public:
  explicit LocaleSwitcher(std::vector<const char*> names);
  ~LocaleSwitcher();
  LocaleSwitcher(const LocaleSwitcher&) = delete;
  LocaleSwitcher& operator=(const LocaleSwitcher&) = delete;
  // How many times it has set a locale so far.
  std::uint64_t switches() const { return switches_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> switches_{0};
  std::thread thread_;
};

// Hand-picked cases, every one well-formed: ties between two doubles (to the
// even one), just above and below them, the largest and smallest doubles and
// past them, subnormals, long fractions, exponents far past the range,
// leading zeros, and seconds values as time literals write them.
std::vector<std::string> tricky();

// `count` well-formed cases from `seed`, the same on every platform: exact
// values of random doubles and of the midpoints between neighbours, cut short
// or followed by a far nonzero digit, in positional or exponent form, and short
// random digit strings with exponents up to and past the range.
std::vector<std::string> generated(std::size_t count, std::uint64_t seed);

}  // namespace zendal_macros::float_inputs
