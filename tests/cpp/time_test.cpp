/*
 * Runs source text through the time parser and checks either the parsed value or the error it
 * gives. The tables that go through `expect_cases` pair an input with a `Time` or a `Failure`,
 * which holds the message and then the source text the error points at. The remaining tests build
 * an `Input` themselves, because they need tokens that plain text would not give or must see what
 * the cursor has left. Each case starts from its own input, so neither the cases nor the tests
 * depend on their order.
 */
#include "src/macros/time.hpp"

#include <gtest/gtest.h>

#include "literal_fixture.hpp"

namespace zendal_macros::time {
namespace {

using testing::Case;
using testing::Failure;
using testing::Input;

// Shared by the cases whose input runs out. There is no offending token to point at then, so they
// expect `<invocation>` as the place.
constexpr std::string_view end_of_input = "unexpected end of input";

// Without minutes, a period word is required: "12" runs out of input and "12 Pm" stops at the
// unknown word. An hour of 256 must be reported like 24 is, although it does not fit in eight
// bits.
TEST(TimeParse, TwentyFourHourClock) {
  const Case<Time> cases[] = {
      {"0:00", Time{0, 0, 0, 0}},
      {"12:30", Time{12, 30, 0, 0}},
      {"12:30:15", Time{12, 30, 15, 0}},
      {"23:59:59.999999999", Time{23, 59, 59, 999'999'999}},
      {"13 am", Time{13, 0, 0, 0}},  // `am` changes only the hour 12
      {"24:00", Failure{"invalid component: hour was 24", "24"}},
      {"12:60", Failure{"invalid component: minute was 60", "60"}},
      {"25:61:61", Failure{"invalid component: hour was 25", "25"}},  // hour, minute, second in turn
      {"12:61:61", Failure{"invalid component: minute was 61", "61"}},
      {"12.5:00", Failure{"invalid component: hour was 12.5", "12.5"}},
      {"256:00", Failure{"invalid component: hour was 256", "256"}},
      // The compiler reads `30pm` as one suffixed literal.
      {"12:30pm", Failure{"invalid component: minute was 30pm", "30pm"}},
      {"12 Pm", Failure{"unexpected token: Pm", "Pm"}},
      {"12-30", Failure{"unexpected token: -", "-"}},
      {"-1:00", Failure{"unexpected token: -", "-"}},
      {"12", Failure{std::string(end_of_input), "<invocation>"}},
      {"12:", Failure{std::string(end_of_input), "<invocation>"}},
      {"12:30:", Failure{std::string(end_of_input), "<invocation>"}},
  };
  testing::expect_cases(parse, cases);
}

// For `pm`, 12 is added to any hour but 12, and the range check sees the sum: 13 pm is reported as
// 25. The sum must not wrap at eight bits, where 250 + 12 = 262 would become 6 and pass as a valid
// hour. An hour error covers everything from the hour to the period word, a minute error only the
// minute.
TEST(TimeParse, TwelveHourClock) {
  const Case<Time> cases[] = {
      {"12 am", Time{0, 0, 0, 0}},
      {"12 pm", Time{12, 0, 0, 0}},
      {"1 am", Time{1, 0, 0, 0}},
      {"1 pm", Time{13, 0, 0, 0}},
      {"11:59 PM", Time{23, 59, 0, 0}},
      {"12:30 AM", Time{0, 30, 0, 0}},
      {"1:30:15.5 pm", Time{13, 30, 15, 500'000'000}},
      {"0 am", Failure{"invalid component: hour was 0", "0 am"}},
      {"0:30 pm", Failure{"invalid component: hour was 0", "0:30 pm"}},
      {"13 pm", Failure{"invalid component: hour was 25", "13 pm"}},
      {"250 pm", Failure{"invalid component: hour was 262", "250 pm"}},
      {"255 PM", Failure{"invalid component: hour was 267", "255 PM"}},
      {"1:60 pm", Failure{"invalid component: minute was 60", "60"}},
  };
  testing::expect_cases(parse, cases);
}

// The message shows the value as read, the place shows the literal as written: `6e1` is reported
// as 60. For rounding, .1234567896 s is 123456789.6 ns and becomes 123456790, while .9999999996 s
// would round to a full 1000000000 and is held at 999999999.
TEST(TimeParse, Seconds) {
  const Case<Time> cases[] = {
      {"12:30:1_5.2_5", Time{12, 30, 15, 250'000'000}},
      {"12:30:1.5e1", Time{12, 30, 15, 0}},
      {"12:30:15.", Time{12, 30, 15, 0}},
      // The fraction is rounded to the nearest nanosecond, not truncated.
      {"12:30:15.1234567894", Time{12, 30, 15, 123'456'789}},
      {"12:30:15.1234567896", Time{12, 30, 15, 123'456'790}},
      {"12:30:59.9999999994", Time{12, 30, 59, 999'999'999}},
      // A fraction within half a nanosecond of the next second stays at the
      // last nanosecond of the written second: no carry into the next one.
      {"12:30:59.9999999996", Time{12, 30, 59, 999'999'999}},
      {"23:59:59.9999999999", Time{23, 59, 59, 999'999'999}},
      {"0:00:0.9999999999", Time{0, 0, 0, 999'999'999}},
      {"12:30:60", Failure{"invalid component: second was 60", "60"}},
      {"12:30:60.5", Failure{"invalid component: second was 60.5", "60.5"}},
      {"12:30:6e1", Failure{"invalid component: second was 60", "6e1"}},
      {"12:30:1e999", Failure{"invalid component: second was inf", "1e999"}},
      {"12:30:1e20", Failure{"invalid component: second was 100000000000000000000", "1e20"}},
      // The shortest digits that read back as the same float, then zeros.
      {"0:0:45053761388739346472", Failure{"invalid component: second was 45053761388739350000", "45053761388739346472"}},
      {"0:0:1e300", Failure{"invalid component: second was 1" + std::string(300, '0'), "1e300"}},
      {"0:0:60.000000000000001", Failure{"invalid component: second was 60", "60.000000000000001"}},
      {"0:0:123.456e1", Failure{"invalid component: second was 1234.56", "123.456e1"}},
      {"12:30:15.5f64", Failure{"invalid component: second was 15.5f64", "15.5f64"}},
      {"12:30:x", Failure{"unexpected token: x", "x"}},
  };
  testing::expect_cases(parse, cases);
}

// A float literal that another macro built may be negative; the saturating
// conversion would quietly turn it into second 0.
TEST(TimeParse, NegativeSecondLiteral) {
  // Each string becomes one token, so the sign is part of the last literal. In source text the `-`
  // would be a token of its own, as the "-1:00" case shows.
  EXPECT_EQ(testing::parse_input(parse, Input::hand_built({"12", ":", "30", ":", "-5.5"})),
            testing::Outcome<Time>(Failure{"invalid component: second was -5.5", "-5.5"}));
}

// "1:30 Pm" succeeds here although "12 Pm" fails above: once minutes are given the period is
// optional, so an unknown word ends the time instead of being an error.
TEST(TimeParse, StopsAfterTheTime) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1:30 Pm", "Pm"},  // not a period word: left for the caller
      {"12:00 +01:00", "+01:00"},
      {"12 am UTC", "UTC"},
      {"12:30:15.5 pm x", "x"},
  };
  for (auto [text, rest] : cases) {
    Input input(text);
    EXPECT_TRUE(parse(input.cursor())) << text;
    EXPECT_EQ(input.rest(), rest) << text;
  }
}

TEST(TimeConsumePeriod, TakesOnlyThePeriodWords) {
  const std::pair<std::string_view, Period> cases[] = {
      {"am", Period::Am}, {"AM", Period::Am}, {"pm", Period::Pm}, {"PM", Period::Pm},
      {"Am", Period::None}, {"pM", Period::None}, {"a", Period::None}, {"12", Period::None}, {"", Period::None},
  };
  for (auto [text, expected] : cases) {
    Input input(text);
    const auto [span, period] = consume_period(input.cursor());
    EXPECT_EQ(period, expected) << text;
    // The span is present exactly when a period was found, so a caller can test either one.
    EXPECT_EQ(span.has_value(), expected != Period::None) << text;
    // A word that is not a period must stay in the input, which is why the whole text is expected
    // back. Empty input also gives `None` rather than an error.
    EXPECT_EQ(input.rest(), expected == Period::None ? text : "") << text;
  }
}

}  // namespace
}  // namespace zendal_macros::time
