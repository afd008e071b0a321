// The decimal float reader: its shape check, and both of its readers (the
// standard library's from_chars and the C library's strtod) giving the same
// nearest double in the "C" locale, under locales whose decimal point is not
// '.', and while another thread switches the process's locale; and the
// shortest text of a double, which reads back as the same double.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "src/foundation/decimal_float.hpp"
#include "src/foundation/internal_error.hpp"
#include "tests/cpp/float_inputs.hpp"

namespace zendal_macros {
namespace {

namespace df = decimal_float;
using float_inputs::LocaleSwitcher;
using float_inputs::ProcessLocale;

struct Reader {
  const char* name;
  double (*read)(proc_macro::TextView);
};

// The one the platform chose, and each that it has.
std::vector<Reader> readers() {
  std::vector<Reader> all = {{"nearest", df::nearest}, {"C library", df::nearest_with_c_library}};
#if ZENDAL_FLOAT_FROM_CHARS
  all.push_back({"from_chars", df::nearest_with_from_chars});
#endif
  return all;
}

TEST(DecimalFloat, IsWellFormedOnlyAsDigitsPointAndExponent) {
  struct Case {
    std::string_view text;
    bool well_formed;
  };
  const Case cases[] = {
      {"0", true},     {"15", true},     {"15.", true},   {".5", true},    {"007.700", true}, {"1e5", true},
      {"1E+05", true}, {"1.5e-3", true}, {"", false},     {".", false},    {"e5", false},     {".e5", false},
      {"1e", false},   {"1e+", false},   {"1e-", false},  {"1.5.5", false}, {"1..5", false},  {"1e5.5", false},
      {"1e5e5", false}, {"+1", false},   {"-1", false},   {"1_0", false},  {"inf", false},    {"nan", false},
      {"0x1p3", false}, {"1,5", false},  {" 1", false},   {"1 ", false},   {"1f64", false},   {"1.5\xD9\xAB", false},
  };
  for (const Case& c : cases) EXPECT_EQ(df::is_well_formed(c.text), c.well_formed) << c.text;
}

// The expected values are the C++ compiler's own reading of the same digits
// where it can be written so, else exact hexadecimal values.
TEST(DecimalFloat, EveryReaderGivesTheNearestDoubleTiesToEven) {
  constexpr double largest = std::numeric_limits<double>::max();
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {
      {"15.5", 15.5},
      {".5", 0.5},
      {"1.5E+1", 15.0},
      {"0.1", 0.1},
      {"1e23", 1e23},
      {"59.9999999995", 59.9999999995},
      {"15.1234567895", 15.1234567895},
      // 2^53 + 1 and 2^53 + 3 are halfway: to the even neighbour.
      {"9007199254740993", 0x1p53},
      {"9007199254740995", 0x1p53 + 4},
      {"9007199254740993.000000000000000000000001", 0x1p53 + 2},
      // 1 + 2^-53 exactly, halfway; then a last digit past it.
      {"1.00000000000000011102230246251565404236316680908203125", 1.0},
      {"1.00000000000000011102230246251565404236316680908203126", 1.0 + 0x1p-52},
      {"1.7976931348623158e308", largest},
      {"1.7976931348623159e308", infinity},
      {"1e99999999999999999999", infinity},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"4.9406564584124654e-324", smallest},
      {"2.4703282292062328e-324", smallest},
      {"2.4703282292062327e-324", 0.0},
      {"1e-400", 0.0},
      {"0e99999999999999999999", 0.0},
      {"15." + std::string(600, '9'), 16.0},
  };
  for (const Reader& reader : readers()) {
    for (const Case& c : cases) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(reader.read(c.text)), std::bit_cast<std::uint64_t>(c.expected))
          << reader.name << " read " << c.text;
    }
  }
}

#if ZENDAL_FLOAT_FROM_CHARS
struct Expected {
  std::string text;
  std::uint64_t bits;
};

// The hand-picked cases and generated ones, each with the bits that
// from_chars reads, computed in the "C" locale before any test changes it.
const std::vector<Expected>& expected() {
  static const std::vector<Expected> cases = [] {
    std::vector<std::string> texts = float_inputs::tricky();
    for (std::string& text : float_inputs::generated(20'000, 1)) texts.push_back(std::move(text));
    std::vector<Expected> out;
    for (std::string& text : texts) {
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(df::nearest_with_from_chars(text));
      out.push_back({std::move(text), bits});
    }
    return out;
  }();
  return cases;
}

// Whether `reader` reads `c` as from_chars does; an internal error (a
// reader that stopped short of the end) is a difference too.
bool agrees(const Reader& reader, const Expected& c) {
  try {
    return std::bit_cast<std::uint64_t>(reader.read(c.text)) == c.bits;
  } catch (const InternalError&) {
    return false;
  }
}

// Each reader over every case; the first one that a reader reads otherwise
// is reported, with how many more did.
void expect_every_reader_agrees() {
  for (const Reader& reader : readers()) {
    std::size_t wrong = 0;
    const std::string* first = nullptr;
    for (const Expected& c : expected()) {
      if (!agrees(reader, c) && wrong++ == 0) first = &c.text;
    }
    EXPECT_EQ(wrong, 0u) << reader.name << " read " << wrong << " of " << expected().size()
                         << " otherwise than from_chars, the first: " << (first ? first->substr(0, 200) : "");
  }
}

TEST(DecimalFloat, ReadersAgreeWithFromCharsInTheCLocale) { expect_every_reader_agrees(); }

class DecimalFloatUnderLocale : public testing::TestWithParam<const char*> {};

TEST_P(DecimalFloatUnderLocale, ReadersAgreeWithFromChars) {
  if (!float_inputs::installed(GetParam())) {
    GTEST_SKIP() << "the locale " << GetParam() << " is not installed (Debian: apt-get install locales-all)";
  }
  expected();
  const ProcessLocale locale(GetParam());
  ASSERT_STRNE(std::localeconv()->decimal_point, ".");
  expect_every_reader_agrees();
}

INSTANTIATE_TEST_SUITE_P(OtherDecimalPoints, DecimalFloatUnderLocale, testing::ValuesIn(float_inputs::other_locales),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(DecimalFloat, ReadersAgreeWithFromCharsWhileAnotherThreadSwitchesLocales) {
  const std::vector<const char*> locales = float_inputs::installed_other_locales();
  if (locales.empty()) {
    GTEST_SKIP() << "neither de_DE.UTF-8 nor ps_AF.UTF-8 is installed (Debian: apt-get install locales-all)";
  }
  expected();
  const LocaleSwitcher switcher(locales);
  const std::uint64_t before = switcher.switches();
  expect_every_reader_agrees();
  // The locale changed all along the reading, not just once or twice.
  EXPECT_GT(switcher.switches() - before, 1000u);
}
#else
// Where from_chars reads no double it cannot be the oracle here:
// tools/libcxx_check.sh compares such a build with one where it can.
TEST(DecimalFloat, ReadersAgreeWithFromChars) {
  GTEST_SKIP() << "std::from_chars reads no double with this standard library; tools/libcxx_check.sh compares";
}
#endif

// Each placement of the point: before the digits, among them, after them with
// zeros; a sign in front of each; and the values without an exponent.
TEST(DecimalFloat, ShortestTextIsPositionalAndReadsBack) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {60.0, "60"},
      {60.5, "60.5"},
      {-1234.5, "-1234.5"},
      {0.000125, "0.000125"},
      {-0.5, "-0.5"},
      {1e22, "10000000000000000000000"},
      {45053761388739346432.0, "45053761388739350000"},
      {std::numeric_limits<double>::denorm_min(), "0." + std::string(323, '0') + "5"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(df::shortest_text(c.value), c.text) << c.text;
    const bool negative = c.text.front() == '-';
    if (c.text.find_first_of("0123456789") == std::string::npos) continue;
    const double magnitude = df::nearest(std::string_view(c.text).substr(negative ? 1 : 0));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(negative ? -magnitude : magnitude), std::bit_cast<std::uint64_t>(c.value))
        << c.text;
  }
  EXPECT_EQ(df::shortest_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
}  // namespace zendal_macros
