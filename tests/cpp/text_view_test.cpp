// The token model's borrowed views: TextView searches, slices and orders text
// exactly as std::string_view does (which serves as the reference here, the
// one place that includes it next to TextView), and TextView and Slice report
// a range past the end as an internal error.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "proc_macro/internal_error.hpp"
#include "proc_macro/slice.hpp"
#include "proc_macro/text.hpp"
#include "proc_macro/text_view.hpp"
#include "proc_macro/vector.hpp"

namespace proc_macro {
namespace {

using namespace std::literals;

constexpr std::size_t npos = TextView::npos;
static_assert(npos == std::string_view::npos);

// Texts with repeats, an embedded NUL and bytes of 0x80 and above, which a
// signed comparison or a NUL-terminated search would get wrong.
constexpr std::string_view texts[] = {
    ""sv, "a"sv, "aa"sv, "abcabc"sv, "2024-02-29T12:00"sv, "a\0b\0"sv, "\xff\x80" "a"sv,
};
constexpr char chars[] = {'a', 'c', '0', '\0', '\xff', 'z'};
constexpr std::string_view needles[] = {""sv, "a"sv, "bc"sv, "abc"sv, "abcabcX"sv, "\0b"sv, "\x80"sv};
constexpr std::string_view sets[] = {""sv, "ab"sv, "-:T"sv, "\0"sv, "\xff" "a"sv};

// A case's text and position, for the failure message.
std::string at(std::string_view text, std::size_t pos) { return std::string(text) + " @" + std::to_string(pos); }

// Every position of `text`, one past its end and the largest.
template <class F>
void for_each_position(std::string_view text, F check) {
  for (std::size_t pos = 0; pos <= text.size() + 1; ++pos) check(pos);
  check(npos);
}

TEST(TextView, SearchesAgreeWithStringView) {
  for (std::string_view sv : texts) {
    const TextView tv = sv;
    for (char c : chars) {
      EXPECT_EQ(tv.rfind(c), sv.rfind(c)) << sv << " '" << c << "'";
      EXPECT_EQ(tv.starts_with(c), sv.starts_with(c)) << sv << " '" << c << "'";
      for_each_position(sv, [&](std::size_t pos) {
        EXPECT_EQ(tv.find(c, pos), sv.find(c, pos)) << at(sv, pos) << " '" << c << "'";
        EXPECT_EQ(tv.find_first_not_of(c, pos), sv.find_first_not_of(c, pos)) << at(sv, pos) << " '" << c << "'";
      });
    }
    for (std::string_view needle : needles) {
      EXPECT_EQ(tv.starts_with(needle), sv.starts_with(needle)) << sv << " \"" << needle << "\"";
      EXPECT_EQ(tv.ends_with(needle), sv.ends_with(needle)) << sv << " \"" << needle << "\"";
      for_each_position(sv, [&](std::size_t pos) {
        EXPECT_EQ(tv.find(needle, pos), sv.find(needle, pos)) << at(sv, pos) << " \"" << needle << "\"";
      });
    }
    for (std::string_view set : sets) {
      for_each_position(sv, [&](std::size_t pos) {
        EXPECT_EQ(tv.find_first_of(set, pos), sv.find_first_of(set, pos)) << at(sv, pos) << " [" << set << "]";
        EXPECT_EQ(tv.find_first_not_of(set, pos), sv.find_first_not_of(set, pos))
            << at(sv, pos) << " [" << set << "]";
      });
    }
  }
}

TEST(TextView, SlicesAgreeWithStringView) {
  for (std::string_view sv : texts) {
    const TextView tv = sv;
    for (std::size_t pos = 0; pos <= sv.size(); ++pos) {
      for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, sv.size(), sv.size() + 1, npos}) {
        const TextView part = tv.substr(pos, count);
        EXPECT_EQ(std::string_view(part), sv.substr(pos, count)) << at(sv, pos) << " count " << count;
        EXPECT_EQ(part.data(), sv.data() + pos);  // a view into the same text, not a copy
      }
      EXPECT_EQ(std::string_view(tv.substr(pos)), sv.substr(pos)) << at(sv, pos);

      TextView prefix_removed = tv, suffix_removed = tv;
      std::string_view sv_prefix_removed = sv, sv_suffix_removed = sv;
      prefix_removed.remove_prefix(pos);
      sv_prefix_removed.remove_prefix(pos);
      suffix_removed.remove_suffix(pos);
      sv_suffix_removed.remove_suffix(pos);
      EXPECT_EQ(std::string_view(prefix_removed), sv_prefix_removed) << at(sv, pos);
      EXPECT_EQ(std::string_view(suffix_removed), sv_suffix_removed) << at(sv, pos);
    }
  }
}

TEST(TextView, EqualityAndOrderAgreeWithStringView) {
  // Owned copies, so that equal texts sit at different addresses.
  std::string owned[std::size(texts) + 3];
  std::size_t n = 0;
  for (std::string_view sv : texts) owned[n++] = std::string(sv);
  owned[n++] = "abcab";  // a proper prefix of "abcabc"
  owned[n++] = "a\0c"s;  // "a\0b\0" differs after the NUL
  owned[n++] = "\x7f";   // the byte below those negative as signed chars
  for (const std::string& x : owned) {
    for (const std::string& y : owned) {
      const std::string_view sx = x, sy = y;
      EXPECT_EQ(TextView(x) == TextView(y), sx == sy) << sx << " == " << sy;
      EXPECT_EQ(TextView(x) < TextView(y), sx < sy) << sx << " < " << sy;
    }
  }
  EXPECT_TRUE(TextView("a") < TextView("\x80"));  // unsigned bytes
  EXPECT_FALSE(TextView("a\0b"sv) == TextView("a\0c"sv));  // not stopped by the NUL
}

TEST(TextView, MixedComparisonsPickOneOperator) {
  const std::string owned = "12:00";
  const std::string_view sv = owned;
  const TextView tv = owned;
  const Text text(tv);
  const std::string_view other = "12:01";
  // Each of these must compile (no ambiguity among the conversions) and
  // compare the contents.
  EXPECT_TRUE(tv == sv);
  EXPECT_TRUE(sv == tv);
  EXPECT_TRUE(text == sv);
  EXPECT_TRUE(sv == text);
  EXPECT_TRUE(tv == "12:00");
  EXPECT_TRUE("12:00" == tv);
  EXPECT_TRUE(text == "12:00");
  EXPECT_TRUE(text == tv);
  EXPECT_TRUE(tv == text);
  EXPECT_TRUE(tv == owned);
  EXPECT_FALSE(tv == other);
  EXPECT_FALSE(other == tv);
  EXPECT_FALSE(text == other);
  EXPECT_FALSE(tv == "12:0");
  EXPECT_FALSE(text == "12:000");
  EXPECT_TRUE(tv != other);
  EXPECT_TRUE(text != "12:0");
  // Text and TextView hand their text to std::string_view where it is used.
  EXPECT_EQ(std::string_view(text), sv);
  EXPECT_EQ(std::string_view(tv).data(), owned.data());
}

TEST(TextView, RangePastTheEndIsAnInternalError) {
  const int values[] = {1, 2, 3};
  const Slice<const int> slice = values;
  struct Case {
    const char* name;
    void (*run)(TextView text, Slice<const int> slice);
    std::string_view message;
  };
  const Case cases[] = {
      {"substr one past the end", [](TextView t, Slice<const int>) { (void)t.substr(t.size() + 1); },
       "TextView::substr out of range"},
      {"substr far past the end", [](TextView t, Slice<const int>) { (void)t.substr(npos, 0); },
       "TextView::substr out of range"},
      {"first", [](TextView, Slice<const int> s) { (void)s.first(s.size() + 1); }, "Slice::first out of range"},
      {"subspan offset", [](TextView, Slice<const int> s) { (void)s.subspan(s.size() + 1); },
       "Slice::subspan out of range"},
      {"subspan offset with count", [](TextView, Slice<const int> s) { (void)s.subspan(s.size() + 1, 0); },
       "Slice::subspan out of range"},
      {"subspan count", [](TextView, Slice<const int> s) { (void)s.subspan(1, s.size()); },
       "Slice::subspan out of range"},
      // A count so large that offset + count wraps around.
      {"subspan wrapping count", [](TextView, Slice<const int> s) { (void)s.subspan(1, npos); },
       "Slice::subspan out of range"},
  };
  for (const Case& c : cases) {
    try {
      c.run("abc", slice);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string_view(e.what()), std::string(internal_error_prefix) + std::string(c.message)) << c.name;
    }
  }
}

// In constant expressions, where comparison cannot use memcmp.
constexpr TextView constant = "2024-02-29";
static_assert(constant.size() == 10);
static_assert(constant == "2024-02-29");
static_assert(!(constant == "2024-02-28"));
static_assert(constant.find('-') == 4 && constant.find('-', 5) == 7 && constant.find('x') == npos);
static_assert(constant.find("-02") == 4 && constant.find("-02", 5) == npos);
static_assert(constant.substr(5, 2) == "02" && constant.substr(10).empty());
static_assert(constant.starts_with("2024") && constant.ends_with("29"));
static_assert(TextView("02") < constant.substr(5) && !(constant < constant));

TEST(Slice, ViewsOfArraysAndVectors) {
  int array[] = {1, 2, 3, 4};
  const Vector<int> vector = {5, 6, 7};
  const Slice<int> of_array = array;
  const Slice<const int> of_vector = vector;
  const Slice<const int> read_only = of_array;  // Slice<T> to Slice<const T>
  EXPECT_EQ(of_array.data(), array);
  EXPECT_EQ(of_array.size(), 4u);
  EXPECT_EQ(of_vector.data(), vector.data());
  EXPECT_EQ(of_vector.size(), 3u);
  EXPECT_EQ(read_only.data(), array);
  static_assert(!std::is_constructible_v<Slice<int>, const Vector<int>&>);  // no constness dropped
  static_assert(!std::is_constructible_v<Slice<int>, Slice<const int>>);

  struct Case {
    const char* name;
    Slice<int> part;
    std::size_t offset, size;
  };
  const Case cases[] = {
      {"first all", of_array.first(4), 0, 4},
      {"first none", of_array.first(0), 0, 0},
      {"subspan to the end", of_array.subspan(1), 1, 3},
      {"subspan at the end", of_array.subspan(4), 4, 0},
      {"subspan with count", of_array.subspan(1, 2), 1, 2},
      {"subspan with count to the end", of_array.subspan(2, 2), 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.part.data(), array + c.offset) << c.name;
    EXPECT_EQ(c.part.size(), c.size) << c.name;
  }
  of_array.subspan(1, 2).back() = 30;  // writes through to the array
  EXPECT_EQ(array[2], 30);
}

}  // namespace
}  // namespace proc_macro
