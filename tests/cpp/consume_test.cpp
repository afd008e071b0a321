// The cursor and the token consumers, over text lexed by the source backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "src/foundation/consume.hpp"
#include "src/foundation/to_tokens.hpp"
#include "src/lib.hpp"

namespace zendal_macros {
namespace {

using source::SourceMap;

// A cursor over lexed text, kept with its source map.
struct Lexed {
  // The map must be filled before the cursor is made, because lexing reads the map and the tokens'
  // spans are later looked up in it.
  explicit Lexed(std::string_view text) : map("input.rs", std::string(text)), cursor(lex_or_fail(map)) {}
  // A lexing error marks the test as failed but does not stop it: the stream is still returned,
  // since gtest's fatal assertions work only in functions returning void.
  static TokenStream lex_or_fail(SourceMap& map) {
    source::LexResult result = source::lex(map);
    EXPECT_TRUE(result.errors.empty());
    return std::move(result.stream);
  }
  // Gives the source text a span covers. A span with no range in this map yields `<invocation>`.
  std::string text_of(Span span) const {
    auto range = map.range(span);
    return range ? std::string(map.text().substr(range->begin, range->end - range->begin)) : "<invocation>";
  }
  // Keep this before `cursor`: members are initialised in declaration order, and the cursor's
  // initialiser lexes this map.
  SourceMap map;
  Cursor cursor;
};

// Turns either outcome into one string, so a single table can hold both values and error messages.
template <class T>
std::string read_number(std::string_view text) {
  Lexed lexed(text);
  auto result = consume_number<T>("n", lexed.cursor);
  if (!result) return std::string(result.error().to_string());
  // `std::to_string` prints a double with six decimals, so 15 reads as `15.000000`, and a tiny
  // nonzero value would look like zero. Exact values are compared in `FloatsAreCorrectlyRounded`.
  if constexpr (std::is_same_v<T, double>) return std::to_string(result->second);
  return std::to_string(+result->second);
}

// How each number kind reads one literal: its value, or the error.
struct NumberCase {
  // A plain function pointer, so that instantiations of `read_number` for different types fit in
  // one table.
  std::string (*read)(std::string_view);
  std::string_view input;
  std::string_view expected;
};

// A literal of the wrong form or out of range is an invalid component quoted as written, while a
// token that is no literal is unexpected. Leading zeros do not count towards overflow: a long run
// of them before 255 still fits a `uint8_t`, but 256 does not. Floats have no such limit: `1e400`
// becomes infinity and `1e-400` zero.
TEST(ConsumeNumber, ReadsDecimalIntegersAndFloatsOnly) {
  constexpr auto u8_number = read_number<std::uint8_t>;
  constexpr auto i8_number = read_number<std::int8_t>;
  constexpr auto u16_number = read_number<std::uint16_t>;
  constexpr auto i32_number = read_number<std::int32_t>;
  constexpr auto f64_number = read_number<double>;
  const NumberCase cases[] = {
      {u8_number, "1_2", "12"},
      {u8_number, "007", "7"},
      {u8_number, "255", "255"},
      {u8_number, "00000000000000000000000255", "255"},
      {u8_number, "256", "invalid component: n was 256"},
      {u8_number, "99999999999999999999999", "invalid component: n was 99999999999999999999999"},
      {u8_number, "12u8", "invalid component: n was 12u8"},
      {u8_number, "0x0C", "invalid component: n was 0x0C"},
      {u8_number, "1.0", "invalid component: n was 1.0"},
      {u8_number, "1e1", "invalid component: n was 1e1"},
      {u8_number, "'a'", "invalid component: n was 'a'"},
      {u8_number, "\"1\"", "invalid component: n was \"1\""},
      {u8_number, "x", "unexpected token: x"},
      {u8_number, "", "unexpected end of input"},
      {i32_number, "999999", "999999"},
      {i32_number, "2147483648", "invalid component: n was 2147483648"},
      {u16_number, "65535", "65535"},
      {i8_number, "128", "invalid component: n was 128"},
      {f64_number, "15", "15.000000"},
      {f64_number, "15.5", "15.500000"},
      {f64_number, "1_5.2_5", "15.250000"},
      {f64_number, "1.5e1", "15.000000"},
      {f64_number, "15.", "15.000000"},
      {f64_number, "1e400", "inf"},
      {f64_number, "1e-400", "0.000000"},
      {f64_number, "15.5f64", "invalid component: n was 15.5f64"},
      {f64_number, "0x1", "invalid component: n was 0x1"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

TEST(ConsumeNumber, FloatsAreCorrectlyRounded) {
  // The second number is 2^53 + 1, halfway between two doubles, and goes to the even one,
  // 9007199254740992. The third lies just below the smallest normal double. All three share one
  // cursor, so each successful read must step past exactly one literal.
  Lexed lexed("0.1 9007199254740993 2.2250738585072011e-308");
  const double expected[] = {0.1, 9007199254740992.0, 2.2250738585072011e-308};
  for (double value : expected) {
    auto result = consume_number<double>("n", lexed.cursor);
    ASSERT_TRUE(result.ok());
    // Compared exactly, since a result off by one unit in the last place is already a wrong
    // rounding.
    EXPECT_EQ(result->second, value);
  }
}

TEST(ConsumePunctAndIdent, NeverConsumeOnFailure) {
  Lexed colons(":: x");
  auto first = consume_punct(':', colons.cursor);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(colons.text_of(*first), ":");
  EXPECT_TRUE(consume_punct(':', colons.cursor).ok());  // the second colon is the next tree
  EXPECT_EQ(consume_punct(':', colons.cursor).error().to_string(), "unexpected token: x");
  // Peeking still finds `x`, so the failed call left the cursor where it was.
  EXPECT_EQ(source::to_string(*colons.cursor.peek()), "x");

  Lexed period("Am");
  // Matching is case-sensitive: `Am` equals neither `am` nor `AM`. The same token is then accepted
  // below, which is possible only if this failure did not consume it.
  EXPECT_EQ(consume_any_ident({"am", "AM"}, period.cursor).error().to_string(), "unexpected token: Am");
  EXPECT_EQ(source::to_string(*period.cursor.peek()), "Am");
  EXPECT_TRUE(consume_any_ident({"Am"}, period.cursor).ok());
  EXPECT_EQ(consume_any_ident({"Am"}, period.cursor).error().to_string(), "unexpected end of input");
}

// Wraps trees [begin, end) of `stream` in an invisible group, as the compiler
// hands over a `literal` or `expr` fragment of a `macro_rules!` macro.
TokenStream wrap_invisible(const TokenStream& stream, std::size_t begin, std::size_t end) {
  // Needs begin < end <= stream.size(). With a larger `end` the closing step is never reached, and
  // the trees gathered in `inside` would be lost.
  TokenStream out, inside;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (i >= begin && i < end) inside.push(stream.trees()[i]);
    // Runs once, at the last wrapped tree, so the group takes the place of its contents. Nothing
    // is added to `inside` after the move.
    if (i + 1 == end) out.push(group(Delimiter::None, std::move(inside)));
    if (i < begin || i >= end) out.push(stream.trees()[i]);
  }
  return out;
}

TEST(Cursor, ReadsInvisibleGroupsAsTheirContentsAtAnyDepth) {
  Lexed lexed("- 2023 - 02 - 29");
  // Becomes six trees: `-`, `2023`, `-`, `02`, `-`, `29`.
  TokenStream flat;
  while (proc_macro::Optional<TokenTree> tree = lexed.cursor.next()) flat.push(std::move(*tree));
  // `-2023` as one fragment, `02 - 29` inside another inside a third.
  const TokenStream nested = wrap_invisible(wrap_invisible(wrap_invisible(flat, 0, 2), 2, 5), 2, 3);
  // Wrapping the first two of six trees leaves five, wrapping the last three of those leaves
  // three, and the last call only puts a second group around the third tree.
  ASSERT_EQ(nested.size(), 3u);

  Cursor cursor(nested);
  std::vector<std::string> seen;
  while (proc_macro::Optional<TokenTree> tree = cursor.next()) seen.push_back(source::to_string(*tree));
  // The groups themselves never show up, only the tokens inside them, in source order.
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "2023", "-", "02", "-", "29"}));

  // The tokens keep their spans, so the error points at the user's `29`.
  const TokenStream output = find_macro("date")->expand(nested);
  // The expansion of a rejected date ends in a group whose first token is the message as a string
  // literal, hence the quotes in the expected text. Year -2023 is no leap year, so day 29 is
  // refused.
  const TokenTree& message = output.trees().back();
  EXPECT_EQ(source::to_string(message.as_group()->stream().trees()[0]), "\"invalid component: day was 29\"");
  EXPECT_EQ(lexed.text_of(message.span().location()), "29");
}

}  // namespace
}  // namespace zendal_macros
