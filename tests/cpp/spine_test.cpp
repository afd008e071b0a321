// The macro frame, the error output, the token builders and the cursor
// helpers, through the source backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proc_macro/source_lexer.hpp"
#include "src/calendar.hpp"
#include "src/consume.hpp"
#include "src/error.hpp"
#include "src/lib.hpp"
#include "src/to_tokens.hpp"
#include "tools/expand.hpp"

namespace zendal_macros {
namespace {

using proc_macro::SourceMap;
using tools::Outcome;

struct EntryCase {
  std::string_view macro;
  std::string_view input;
  std::string_view message;   // empty: expands
  std::string_view reported;  // the text the error is reported over
};

// The rows pin which error wins. In `25:61:61 x` the parser fails on the hour before the leftover
// `x` is considered, so `25` is reported. A group counts as one tree, so `(a, b)` is named whole.
// When the input runs out there is no token to point at, and the report covers the entire
// invocation, as in `date!(2021)`.
TEST(Entry, ReportsTheFirstLeftoverTreeOrTheParserError) {
  const EntryCase cases[] = {
      {"date", "2024-01-01 x", "unexpected token: x", "x"},
      {"date", "2024-01-01 x y", "unexpected token: x", "x"},
      {"date", "2024-01-01,", "unexpected token: ,", ","},
      {"offset", "UTC extra", "unexpected token: extra", "extra"},
      {"date", "2024-01-01 (a, b)", "unexpected token: (a, b)", "(a, b)"},
      {"date", "2021", "unexpected end of input", "date!(2021)"},
      {"time", "25:61:61 x", "invalid component: hour was 25", "25"},
      {"offset", "", "missing component: sign", "offset!()"},
      {"time", "12:00", "", ""},
      {"offset", "UTC", "", ""},
  };
  for (const EntryCase& c : cases) {
    const tools::TextOutcome result = tools::expand_text(c.macro, c.input);
    if (c.message.empty()) {
      EXPECT_EQ(result.outcome.kind, Outcome::Kind::Expansion) << c.input << ": " << result.outcome.text;
      continue;
    }
    // ASSERT leaves the whole test, so a row with the wrong kind of outcome also stops the rows
    // after it; the EXPECT checks let the loop go on.
    ASSERT_EQ(result.outcome.kind, Outcome::Kind::Error) << c.input;
    EXPECT_EQ(result.outcome.text, c.message) << c.input;
    EXPECT_EQ(result.reported(), c.reported) << c.input;
  }
}

TEST(Entry, ExpandsToAConstBlockHoldingOnlyTheRecord) {
  const tools::TextOutcome result = tools::expand_text("date", "2024-02-29");
  ASSERT_EQ(result.outcome.kind, Outcome::Kind::Expansion);
  const auto trees = result.outcome.expansion.trees();
  // The size must be settled first, because the checks below index both trees.
  ASSERT_EQ(trees.size(), 2u);
  EXPECT_EQ(trees[0].to_string(), "const");
  EXPECT_EQ(trees[0].span(), Span::mixed_site());
  const proc_macro::Group* block = trees[1].as_group();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->delimiter(), Delimiter::Brace);
  EXPECT_EQ(block->span(), Span::call_site());
  // The two trees are the `unsafe` identifier and its brace group. Anything placed beside them in
  // the block, such as a statement, would raise the count.
  EXPECT_EQ(block->stream().size(), 2u);  // `unsafe { ... }`
}

// Renders the output of to_compile_error with each token's span, so the
// test sees both the tokens and where the compiler will put them.
std::string with_spans(const TokenStream& stream, Span start, Span end) {
  std::string out;
  for (const TokenTree& tree : stream) {
    // The start is compared first, so when both spans are equal each matching token is marked `S`.
    // That is why the rows with a single location expect `S` even after the message.
    const char* where = tree.span() == start ? "S" : tree.span() == end ? "E" : "?";
    if (const proc_macro::Group* group = tree.as_group()) {
      out += "(" + group->stream().trees()[0].to_string() + ")" + where;
      // The group and the literal inside it are checked separately: the letter shows the group's
      // span, and a `!` shows that the literal does not carry the end span. No expected string
      // ends in `!`, so both must carry it.
      if (group->stream().trees()[0].span() != end) out += "!";
    } else {
      out += tree.to_string() + where + " ";
    }
  }
  return out;
}

TEST(Error, CompileErrorCarriesTheStartSpanOnThePathAndTheEndSpanOnTheMessage) {
  // Two different indexes keep start and end apart; with equal ones a swap of the two spans would
  // go unnoticed.
  const Span start = Span::from_index(7);
  const Span end = Span::from_index(9);
  const Span mixed = Span::mixed_site();
  struct Case {
    Error error;
    Span start, end;
    std::string expected;
  };
  // The rows cover the fallbacks for absent spans: without a start, the mixed site is used;
  // without an end, the start is used; without both, the two are the mixed site. The last row has
  // quotes and a backslash in its text, which must come out escaped in the literal.
  const Case cases[] = {
      {InvalidComponent{"hour", "26", start, end}, start, end,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")E)"},
      {InvalidComponent{"hour", "26", std::nullopt, end}, mixed, end,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")E)"},
      {InvalidComponent{"hour", "26", start, std::nullopt}, start, start,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")S)"},
      {UnexpectedEndOfInput{}, mixed, mixed, R"(:S :S coreS :S :S compile_errorS !S ("unexpected end of input")S)"},
      {Custom{std::string("say \"hi\" \\ there"), start, end}, start, end,
       R"(:S :S coreS :S :S compile_errorS !S ("say \"hi\" \\ there")E)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.span_start(), c.start) << c.error.to_string();
    EXPECT_EQ(c.error.span_end(), c.end) << c.error.to_string();
    // Each token resolves at the mixed site, located at the error's span.
    const Span located_start = Span::mixed_site().located_at(c.start);
    const Span located_end = Span::mixed_site().located_at(c.end);
    EXPECT_EQ(located_start.location(), c.start.location());
    // Location and name resolution are separate parts of a span: moving the mixed site onto the
    // error's position must change where it points and leave how it resolves.
    EXPECT_TRUE(located_start.resolves_at_mixed_site());
    EXPECT_EQ(with_spans(c.error.to_compile_error(), located_start, located_end), c.expected);
  }

  // An unexpected token has no spans of its own to pass in; start and end are both read from the
  // token it holds.
  proc_macro::Punct comma(',', proc_macro::Spacing::Alone);
  comma.set_span(start);
  const Error unexpected = UnexpectedToken{comma};
  EXPECT_EQ(unexpected.to_string(), "unexpected token: ,");
  EXPECT_EQ(unexpected.span_start(), start);
  EXPECT_EQ(unexpected.span_end(), start);
}

TEST(ToTokens, IntegersBooleansAndTheNonZeroCount) {
  EXPECT_EQ(to_token_tree(std::int8_t{-30}).to_string(), "-30");
  // A negative number is one literal tree, not a `-` punct followed by a literal.
  EXPECT_NE(to_token_tree(std::int8_t{-30}).as_literal(), nullptr);
  EXPECT_EQ(to_token_tree(std::uint32_t{999'999'999}).to_string(), "999999999");
  EXPECT_EQ(to_token_tree(std::int32_t{-999'999}).to_string(), "-999999");
  for (bool value : {true, false}) {
    const TokenTree tree = to_token_tree(value);
    ASSERT_NE(tree.as_ident(), nullptr);
    EXPECT_EQ(tree.to_string(), value ? "true" : "false");
    EXPECT_EQ(tree.span(), Span::mixed_site());
  }
  // The count is written through `new_unchecked`, which does no check in the expanded code, so the
  // value has to be non-zero before it gets here.
  const TokenTree count = to_token_tree(NonZeroU16{1});
  // As the compiler prints a stream a macro built: `::` glued, spaced apart.
  EXPECT_EQ(count.to_string(), "{ unsafe { :: core :: num :: NonZero :: < u16 > :: new_unchecked(1) } }");
}

TEST(ToTokens, ExtendKeepsOrderAndGroupsWhole) {
  TokenStream first;
  first.push(ident("a"));
  TokenStream inner;
  inner.push(ident("b"));
  inner.push(punct(','));
  TokenStream second;
  second.push(group(Delimiter::Bracket, std::move(inner)));
  second.push(ident("c"));
  first.extend(std::move(second));
  // The three trees are `a`, the bracket group and `c`. Had the group been flattened, its `b` and
  // `,` would make four.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first.trees()[1].as_group()->stream().size(), 2u);
  EXPECT_EQ(first.trees()[2].to_string(), "c");
}

// A cursor over lexed text, kept with its source map.
struct Lexed {
  explicit Lexed(std::string_view text) : map("input.rs", std::string(text)), cursor(lex_or_fail(map)) {}
  static TokenStream lex_or_fail(SourceMap& map) {
    proc_macro::LexResult result = proc_macro::lex(map);
    // EXPECT is used because ASSERT returns without a value, which a function returning a stream
    // cannot do.
    EXPECT_FALSE(result.error.has_value());
    return std::move(result.stream);
  }
  // Turns a span into the source text it covers, from `begin` up to but excluding `end`. A span
  // with no range in the map gives `<invocation>`.
  std::string text_of(Span span) const {
    auto range = map.range(span);
    return range ? std::string(map.text().substr(range->begin, range->end - range->begin)) : "<invocation>";
  }
  // `map` must stay declared above `cursor`: members are initialized in declaration order, and the
  // cursor's initializer lexes the map.
  SourceMap map;
  Cursor cursor;
};

template <class T>
std::string read_number(std::string_view text) {
  Lexed lexed(text);
  auto result = consume_number<T>("n", lexed.cursor);
  // Failure comes back as the error's text, so one string comparison serves both accepted and
  // refused input.
  if (!result) return result.error().to_string();
  // `std::to_string` prints six decimals, too coarse to show rounding; exact values are compared
  // in FloatsAreCorrectlyRounded.
  if constexpr (std::is_same_v<T, double>) return std::to_string(result->second);
  return std::to_string(+result->second);
}

TEST(ConsumeNumber, ReadsDecimalIntegersAndFloatsOnly) {
  EXPECT_EQ(read_number<std::uint8_t>("1_2"), "12");
  EXPECT_EQ(read_number<std::uint8_t>("007"), "7");
  EXPECT_EQ(read_number<std::uint8_t>("255"), "255");
  // Range is judged by value, not by digit count: 26 digits pass here because the leading zeros
  // add nothing, while the three digits of 256 are one too many.
  EXPECT_EQ(read_number<std::uint8_t>("00000000000000000000000255"), "255");
  EXPECT_EQ(read_number<std::uint8_t>("256"), "invalid component: n was 256");
  EXPECT_EQ(read_number<std::uint8_t>("99999999999999999999999"), "invalid component: n was 99999999999999999999999");
  EXPECT_EQ(read_number<std::uint8_t>("12u8"), "invalid component: n was 12u8");
  // Hexadecimal is refused for its form; the value, 12, would fit. Likewise a suffix is refused
  // even when it names the very type being read.
  EXPECT_EQ(read_number<std::uint8_t>("0x0C"), "invalid component: n was 0x0C");
  EXPECT_EQ(read_number<std::uint8_t>("1.0"), "invalid component: n was 1.0");
  EXPECT_EQ(read_number<std::uint8_t>("1e1"), "invalid component: n was 1e1");
  EXPECT_EQ(read_number<std::uint8_t>("'a'"), "invalid component: n was 'a'");
  EXPECT_EQ(read_number<std::uint8_t>("\"1\""), "invalid component: n was \"1\"");
  // A token that is not a literal is an unexpected token, whereas a literal of the wrong kind or
  // range is an invalid component.
  EXPECT_EQ(read_number<std::uint8_t>("x"), "unexpected token: x");
  EXPECT_EQ(read_number<std::uint8_t>(""), "unexpected end of input");
  EXPECT_EQ(read_number<std::int32_t>("999999"), "999999");
  EXPECT_EQ(read_number<std::int32_t>("2147483648"), "invalid component: n was 2147483648");
  EXPECT_EQ(read_number<std::uint16_t>("65535"), "65535");
  EXPECT_EQ(read_number<std::int8_t>("128"), "invalid component: n was 128");

  EXPECT_EQ(read_number<double>("15"), "15.000000");
  EXPECT_EQ(read_number<double>("15.5"), "15.500000");
  EXPECT_EQ(read_number<double>("1_5.2_5"), "15.250000");
  EXPECT_EQ(read_number<double>("1.5e1"), "15.000000");
  EXPECT_EQ(read_number<double>("15."), "15.000000");
  // For floats, magnitude is no error: too large a value becomes infinity and too small a one
  // becomes zero.
  EXPECT_EQ(read_number<double>("1e400"), "inf");
  EXPECT_EQ(read_number<double>("1e-400"), "0.000000");
  EXPECT_EQ(read_number<double>("15.5f64"), "invalid component: n was 15.5f64");
  EXPECT_EQ(read_number<double>("0x1"), "invalid component: n was 0x1");
}

TEST(ConsumeNumber, FloatsAreCorrectlyRounded) {
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
  // ending in 992. The last number lies just below the smallest normal double, where careless
  // conversion tends to slip.
  Lexed lexed("0.1 9007199254740993 2.2250738585072011e-308");
  const double expected[] = {0.1, 9007199254740992.0, 2.2250738585072011e-308};
  for (double value : expected) {
    auto result = consume_number<double>("n", lexed.cursor);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->second, value);
  }
}

TEST(ConsumePunctAndIdent, NeverConsumeOnFailure) {
  Lexed colons(":: x");
  auto first = consume_punct(':', colons.cursor);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(colons.text_of(*first), ":");
  EXPECT_TRUE(consume_punct(':', colons.cursor).ok());  // the second colon is the next tree
  // The failed call must leave `x` in place, which the peek that follows confirms.
  EXPECT_EQ(consume_punct(':', colons.cursor).error().to_string(), "unexpected token: x");
  EXPECT_EQ(colons.cursor.peek()->to_string(), "x");

  Lexed period("Am");
  // Matching is case-sensitive and exact, so `Am` equals neither candidate. The same token is then
  // accepted once it is listed.
  EXPECT_EQ(consume_any_ident({"am", "AM"}, period.cursor).error().to_string(), "unexpected token: Am");
  EXPECT_EQ(period.cursor.peek()->to_string(), "Am");
  EXPECT_TRUE(consume_any_ident({"Am"}, period.cursor).ok());
  EXPECT_EQ(consume_any_ident({"Am"}, period.cursor).error().to_string(), "unexpected end of input");
}

// Wraps trees [begin, end) of `stream` in an invisible group, as the compiler
// hands over a `literal` or `expr` fragment of a `macro_rules!` macro.
TokenStream wrap_invisible(const TokenStream& stream, std::size_t begin, std::size_t end) {
  TokenStream out, inside;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (i >= begin && i < end) inside.push(stream.trees()[i]);
    // The group is emitted at the last wrapped tree, which keeps it in its place among the others.
    // `end` must therefore not exceed the stream's size, or the gathered trees would be left out.
    if (i + 1 == end) out.push(group(Delimiter::None, std::move(inside)));
    if (i < begin || i >= end) out.push(stream.trees()[i]);
  }
  return out;
}

TEST(Cursor, ReadsInvisibleGroupsAsTheirContentsAtAnyDepth) {
  Lexed lexed("- 2023 - 02 - 29");
  TokenStream flat;
  while (std::optional<TokenTree> tree = lexed.cursor.next()) flat.push(std::move(*tree));
  // `-2023` as one fragment, `02 - 29` inside another inside a third.
  const TokenStream nested = wrap_invisible(wrap_invisible(wrap_invisible(flat, 0, 2), 2, 5), 2, 3);
  // Six trees become five after wrapping `- 2023`, then three after wrapping `02 - 29`; the third
  // wrap puts a group around that group and leaves the count at three.
  ASSERT_EQ(nested.size(), 3u);

  Cursor cursor(nested);
  std::vector<std::string> seen;
  while (std::optional<TokenTree> tree = cursor.next()) seen.push_back(tree->to_string());
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "2023", "-", "02", "-", "29"}));

  // The tokens keep their spans, so the error points at the user's `29`.
  const TokenStream output = find_macro("date")->expand(nested);
  // The last tree of the error output is the parenthesized argument of `compile_error!`, which
  // holds the message. 2023 is not a leap year, so February has 28 days and 29 is refused.
  const TokenTree& message = output.trees().back();
  EXPECT_EQ(message.as_group()->stream().trees()[0].to_string(), "\"invalid component: day was 29\"");
  EXPECT_EQ(lexed.text_of(message.span().location()), "29");
}

TEST(Calendar, MonthOutsideTheYearIsAnInternalError) {
  // 13 and 0 are the nearest values on either side of the valid months 1 to 12.
  EXPECT_THROW(calendar::days_in_year_month(2024, 13), InternalError);
  try {
    calendar::days_in_year_month(2024, 0);
  } catch (const InternalError& e) {
    EXPECT_TRUE(std::string_view(e.what()).starts_with(internal_error_prefix));
  }
}

}  // namespace
}  // namespace zendal_macros
