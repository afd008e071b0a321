/*
 * Checks what `parse` makes of a UTC offset literal: which token sequences yield an `Offset`,
 * which failure the others report, and how much input is consumed. Two tables feed source text
 * through `testing::expect_cases`, each row giving either the expected value or a `Failure` made
 * of a message and the text of the token it points at. Negative number literals are built token by
 * token instead. The last test drives a cursor itself, because only then can the unread remainder
 * be inspected.
 */
#include "src/macros/offset.hpp"

#include <gtest/gtest.h>

#include "literal_fixture.hpp"

namespace zendal_macros::offset {
namespace {

using testing::Case;
using testing::Failure;
using testing::Input;

constexpr std::string_view end_of_input = "unexpected end of input";

// Hours run to 25 in both directions and need no leading zero. Only the all-upper and all-lower
// spellings of `UTC` appear here; the mixed `Utc` is in the table of failures.
TEST(OffsetParse, Accepted) {
  const Case<Offset> cases[] = {
      {"UTC", Offset{0, 0, 0}},
      {"utc", Offset{0, 0, 0}},
      {"+5", Offset{5, 0, 0}},
      {"+5:30", Offset{5, 30, 0}},
      {"-05:30", Offset{-5, -30, 0}},
      {"-01:02:03", Offset{-1, -2, -3}},
      {"-00:30", Offset{0, -30, 0}},  // the sign reaches every field
      {"-00:00:01", Offset{0, 0, -1}},
      {"+25:59:59", Offset{25, 59, 59}},
      {"-25:59:59", Offset{-25, -59, -59}},
  };
  testing::expect_cases(parse, cases);
}

// `<invocation>` is expected where no token is left to point at. Empty input is told apart from
// input that stops after a sign or colon. For `+026` the message holds the number, 26, while the
// location keeps the spelling, `026`.
TEST(OffsetParse, Rejected) {
  const Case<Offset> cases[] = {
      {"Utc", Failure{"unexpected token: Utc", "Utc"}},
      {"Z", Failure{"unexpected token: Z", "Z"}},
      {"05:30", Failure{"unexpected token: 05", "05"}},
      {"(05)", Failure{"unexpected token: (05)", "(05)"}},
      {"", Failure{"missing component: sign", "<invocation>"}},
      {"+26", Failure{"invalid component: hour was 26", "26"}},
      {"+026", Failure{"invalid component: hour was 26", "026"}},
      {"+26:60", Failure{"invalid component: hour was 26", "26"}},  // the hour is checked first
      {"+05:60", Failure{"invalid component: minute was 60", "60"}},
      {"+05:30:75", Failure{"invalid component: second was 75", "75"}},
      {"+05:30:60", Failure{"invalid component: second was 60", "60"}},
      {"+200", Failure{"invalid component: hour was 200", "200"}},  // not a signed 8-bit number
      {"+5.5", Failure{"invalid component: hour was 5.5", "5.5"}},
      {"+5:x", Failure{"unexpected token: x", "x"}},
      {"+x", Failure{"unexpected token: x", "x"}},
      {"+", Failure{std::string(end_of_input), "<invocation>"}},
      {"+5:", Failure{std::string(end_of_input), "<invocation>"}},
      {"+05:30:", Failure{std::string(end_of_input), "<invocation>"}},
  };
  testing::expect_cases(parse, cases);
}

// A literal that another macro built may carry its own `-`. Checking only
// the upper bound would let a field through with the wrong sign or beyond
// 59 minutes (`-70`), and -(-128) does not fit 8 bits.
TEST(OffsetParse, NegativeNumberLiterals) {
  const std::pair<std::vector<std::string_view>, Failure> cases[] = {
      {{"+", "-5"}, Failure{"invalid component: hour was -5", "-5"}},
      {{"-", "-128"}, Failure{"invalid component: hour was -128", "-128"}},
      {{"-", "5", ":", "-70"}, Failure{"invalid component: minute was -70", "-70"}},
      {{"+", "5", ":", "30", ":", "-1"}, Failure{"invalid component: second was -1", "-1"}},
  };
  // Each string is one token, so `-5` arrives as a single literal and not as a sign followed by 5.
  for (const auto& [tokens, failure] : cases) {
    EXPECT_EQ(testing::parse_input(parse, Input::hand_built(tokens)), testing::Outcome<Offset>(failure));
  }
}

TEST(OffsetParse, StopsAfterTheOffset) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"UTC extra", "extra"},
      {"+05 x", "x"},
      {"-05:30 x", "x"},
      {"+01:02:03:04", ":04"},
  };
  for (auto [text, rest] : cases) {
    Input input(text);
    EXPECT_TRUE(parse(input.cursor())) << text;
    // A fourth field is not parsed: `+01:02:03:04` succeeds and leaves `:04`, colon included, for
    // the caller to deal with.
    EXPECT_EQ(input.rest(), rest) << text;
  }
}

}  // namespace
}  // namespace zendal_macros::offset
