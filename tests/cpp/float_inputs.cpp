#include "tests/cpp/float_inputs.hpp"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <random>
#include <utility>

namespace zendal_macros::float_inputs {

bool installed(const char* name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t{});
  if (locale == locale_t{}) return false;
  freelocale(locale);
  return true;
}

std::vector<const char*> installed_other_locales() {
  std::vector<const char*> names;
  for (const char* name : other_locales) {
    if (installed(name)) names.push_back(name);
  }
  return names;
}

ProcessLocale::ProcessLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
  std::setlocale(LC_ALL, name);
}

ProcessLocale::~ProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

LocaleSwitcher::LocaleSwitcher(std::vector<const char*> names) {
  names.push_back("C");
  thread_ = std::thread([this, names] {
    for (std::size_t i = 0; !stop_.load(); i = (i + 1) % names.size()) {
      std::setlocale(LC_ALL, names[i]);
      switches_.fetch_add(1);
    }
    std::setlocale(LC_ALL, "C");
  });
}

LocaleSwitcher::~LocaleSwitcher() {
  stop_.store(true);
  thread_.join();
}

namespace {

// A decimal number: digits (no leading zero, "0" for zero) times 10^scale.
struct Decimal {
  std::string digits;
  int scale = 0;
};

// A non-negative integer in base 10^9, least significant limb first.
using Limbs = std::vector<std::uint64_t>;
constexpr std::uint64_t limb_base = 1'000'000'000;

void multiply(Limbs& n, std::uint64_t factor) {  // factor < 2^32
  std::uint64_t carry = 0;
  for (std::uint64_t& limb : n) {
    const std::uint64_t product = limb * factor + carry;
    limb = product % limb_base;
    carry = product / limb_base;
  }
  for (; carry != 0; carry /= limb_base) n.push_back(carry % limb_base);
}

// m × 2^e exactly; a negative e becomes m × 5^-e × 10^e.
Decimal exact(std::uint64_t m, int e) {
  Limbs n{m % limb_base, m / limb_base % limb_base, m / limb_base / limb_base};
  for (int k = e; k > 0; k -= 31) multiply(n, std::uint64_t{1} << std::min(k, 31));
  for (int k = -e; k > 0; k -= 13) {
    std::uint64_t power = 1;
    for (int i = 0; i < std::min(k, 13); ++i) power *= 5;  // 5^13 < 2^32
    multiply(n, power);
  }
  std::string digits;
  for (auto limb = n.rbegin(); limb != n.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    digits += std::string(9 - part.size(), '0') + part;
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  return {digits, std::min(e, 0)};
}

// The significand and binary exponent of the positive double with `bits`.
std::pair<std::uint64_t, int> parts(std::uint64_t bits) {
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return {fraction, -1074};
  return {fraction | std::uint64_t{1} << 52, biased - 1075};
}

Decimal exact_double(std::uint64_t bits) {
  const auto [m, e] = parts(bits);
  return exact(m, e);
}

// Halfway between the double with `bits` and the next one up (infinity
// after the largest): the value that rounds to the even one of the two.
Decimal midpoint(std::uint64_t bits) {
  const auto [m, e] = parts(bits);
  return exact(2 * m + 1, e - 1);
}

// The first `n` digits: a little below the value.
Decimal cut(Decimal d, std::size_t n) {
  if (n >= d.digits.size()) return d;
  d.scale += static_cast<int>(d.digits.size() - n);
  d.digits.resize(n);
  return d;
}

// A 1 after `zeros` zeros past the last digit: a little above the value.
Decimal nudge_up(Decimal d, std::size_t zeros) {
  d.digits += std::string(zeros, '0') + "1";
  d.scale -= static_cast<int>(zeros + 1);
  return d;
}

std::string positional(const Decimal& d) {
  if (d.scale >= 0) return d.digits + std::string(static_cast<std::size_t>(d.scale), '0');
  const auto fraction = static_cast<std::size_t>(-d.scale);
  if (fraction < d.digits.size()) {
    return d.digits.substr(0, d.digits.size() - fraction) + "." + d.digits.substr(d.digits.size() - fraction);
  }
  return "0." + std::string(fraction - d.digits.size(), '0') + d.digits;
}

// `integral` digits before the point, the rest after it, then the exponent.
std::string with_exponent(const Decimal& d, std::size_t integral, const char* e = "e") {
  integral = std::clamp<std::size_t>(integral, 1, d.digits.size());
  std::string text = d.digits.substr(0, integral);
  if (integral < d.digits.size()) text += "." + d.digits.substr(integral);
  return text + e + std::to_string(d.scale + static_cast<int>(d.digits.size() - integral));
}

constexpr std::uint64_t largest = 0x7FEF'FFFF'FFFF'FFFF;
constexpr std::uint64_t largest_subnormal = 0x000F'FFFF'FFFF'FFFF;
constexpr std::uint64_t one = 0x3FF0'0000'0000'0000;

}  // namespace

std::vector<std::string> tricky() {
  std::vector<std::string> cases = {
      // Zeros, with exponents that must not matter.
      "0", "0.0", "000", "0.", "0e0", "0e999999999999999999999", "0.000e-99999", "00000.00000",
      // Seconds as time literals write them, and fractions at half a nanosecond.
      "15", "15.", "15.5", "59.999999999", "59.9999999995", "59.99999999949999", "15.1234567894", "15.1234567895",
      "0.000000001", "0.0000000005", "1.5e1", "1.5E1", "1.5e+1", "150e-1", "0000015.5", ".5",
      // Ties between neighbours, to the even one, and just past them.
      "9007199254740993", "9007199254740995", "9007199254740993.000000000000000000000001",
      "9007199254740992.999999999999999999999999", "0.1", "0.2", "0.3", "0.30000000000000004", "1e23",
      "8.5e-323", "123456789012345678901234567890",
      // The largest double, and past it.
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e308", "1e309", "1e400",
      "1e99999999999999999999", "0.0001e312", "179769313486231570000000000000000000000000e268",
      // The smallest normal, the subnormals, and below them.
      "2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "5e-324", "1e-324", "3e-324", "1e-400",
      "1e-99999999999999999999", "10000e-328",
      // Long digit strings.
      "15." + std::string(600, '9'), "0." + std::string(400, '0') + "1e400", std::string(400, '1') + "e-400",
      "1" + std::string(308, '0'), "1" + std::string(309, '0'),
  };
  // Exact midpoints: at 1, between the subnormals and the normals, past the largest, and below the smallest.
  for (std::uint64_t bits : {one, largest_subnormal, largest, std::uint64_t{0}}) {
    const Decimal half = midpoint(bits);
    cases.push_back(positional(half));
    cases.push_back(with_exponent(half, 1));
    cases.push_back(positional(cut(half, 17)));
    cases.push_back(positional(nudge_up(half, 50)));
  }
  return cases;
}

std::vector<std::string> generated(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);  // the same sequence in every standard library
  auto below = [&](std::uint64_t n) { return random() % n; };
  auto some_double = [&]() -> std::uint64_t {
    switch (below(4)) {
      case 0: return below(largest + 1);                            // anywhere
      case 1: return below(largest_subnormal + 1);                  // subnormal
      case 2: return below(2) ? largest - below(16) : largest_subnormal - 8 + below(16);  // at the ends
      default: {                                                    // a seconds value
        return std::bit_cast<std::uint64_t>(static_cast<double>(random() >> 11) * 0x1p-53 * 60.0);
      }
    }
  };
  auto random_digits = [&](std::size_t n) {
    std::string digits;
    for (std::size_t i = 0; i < n; ++i) digits.push_back(static_cast<char>('0' + below(10)));
    return digits;
  };

  std::vector<std::string> cases;
  cases.reserve(count);
  while (cases.size() < count) {
    if (below(4) == 0) {
      // A few random digits, a point anywhere, an exponent up to and past the range.
      std::string text = random_digits(1 + below(20));
      if (below(2)) text.insert(below(text.size() + 1), ".");
      switch (below(8)) {
        case 0: text += "e" + random_digits(1 + below(25)); break;
        case 1: case 2: text += "e" + std::to_string(below(400)); break;
        case 3: case 4: text += "E-" + std::to_string(below(400)); break;
        default: break;
      }
      cases.push_back(text);
      continue;
    }
    const std::uint64_t bits = some_double();
    Decimal d = below(2) ? exact_double(bits) : midpoint(bits);
    switch (below(3)) {
      case 0: d = cut(std::move(d), 1 + below(40)); break;
      case 1: d = nudge_up(std::move(d), below(30)); break;
      default: break;  // exact
    }
    if (below(2)) {
      cases.push_back(positional(d));
    } else {
      const std::size_t integral = 1 + below(4);  // one draw a statement: the same order in every compiler
      cases.push_back(with_exponent(d, integral, below(2) ? "e" : "E"));
    }
    if (below(16) == 0) cases.back().insert(0, "000");
  }
  return cases;
}

}  // namespace zendal_macros::float_inputs
