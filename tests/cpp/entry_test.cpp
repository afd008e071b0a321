// The macro frame and the error output: what every entry returns for its
// input, and where the compiler will report an error.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/to_tokens.hpp"
#include "tools/expand.hpp"

namespace zendal_macros {
namespace {

using tools::Outcome;

// One row of the table. The input is what stands between the macro's parentheses: `date` with
// `2021` is expanded as `date!(2021)`, and an error that has no token to point at is reported over
// that whole invocation. Rows with an empty message never have `reported` compared.
struct EntryCase {
  std::string_view macro;
  std::string_view input;
  std::string_view message;   // empty: expands
  std::string_view reported;  // the text the error is reported over
};

// Leftover input is reported by its first tree only, so `x y` gives `x`, while a group counts as
// one tree and `(a, b)` is reported whole. A parser error comes before any leftover: `25:61:61 x`
// reports the hour, not the `x`.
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
    // An ASSERT leaves the whole test, so the rows after a wrong kind are not run; the EXPECTs
    // below let the loop go on.
    ASSERT_EQ(result.outcome.kind, Outcome::Kind::Error) << c.input;
    EXPECT_EQ(result.outcome.text, c.message) << c.input;
    EXPECT_EQ(result.reported(), c.reported) << c.input;
  }
}

// The expected shape is `const { unsafe { ... } }`. The keyword carries the mixed-site span and
// the braces the call-site span, so the two are checked separately.
TEST(Entry, ExpandsToAConstBlockHoldingOnlyTheRecord) {
  const tools::TextOutcome result = tools::expand_text("date", "2024-02-29");
  ASSERT_EQ(result.outcome.kind, Outcome::Kind::Expansion);
  const auto trees = result.outcome.expansion.trees();
  // Must stop the test on failure, since both trees are indexed below.
  ASSERT_EQ(trees.size(), 2u);
  EXPECT_EQ(source::to_string(trees[0]), "const");
  EXPECT_EQ(trees[0].span(), Span::mixed_site());
  const proc_macro::Group* block = trees[1].as_group();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->delimiter(), Delimiter::Brace);
  EXPECT_EQ(block->span(), Span::call_site());
  EXPECT_EQ(block->stream().size(), 2u);  // `unsafe { ... }`
}

// Printing the expansion as it is made gives what printing the whole
// expansion gives, for expansions long enough to break lines and for errors.
TEST(Entry, RunPrintsTheSameTextWhetherItKeepsTheTokensOrNot) {
  // Six invocations, some meant to expand and some to fail, such as the hour of 25 and the
  // leftover `x`. Which ones fail is not asserted here: each outcome is only compared between the
  // two ways of running.
  source::SourceMap map("input.rs",
                            "date!(2024-02-29); time!(25:00); datetime!(2024-02-29 1:30 pm -05:30);"
                            "format_description!(version = 2, \"[year]-[month repr:short] [optional [[hour]:[minute]]] "
                            "[first [[weekday]] [[ignore count:3]]] \\\\[\");"
                            "format_description!(\"[optional [[year]]]\"); offset!(-01:02:03 x);");
  const source::LexResult lexed = source::lex(map);
  ASSERT_TRUE(lexed.errors.empty());
  const auto invocations = tools::find_invocations(lexed.stream, map);
  ASSERT_EQ(invocations.size(), 6u);
  for (const tools::Invocation& invocation : invocations) {
    // Without a printer the outcome holds both the tokens and their text; with one, a successful
    // outcome leaves both empty and the text goes to the sink.
    const Outcome tokens = tools::run(invocation, map);
    source::StringSink streamed;
    source::StreamPrinter printer(streamed);
    const Outcome text = tools::run(invocation, map, printer);
    // Has to come before `streamed.text` is compared. After an error the printer is left
    // unfinished, and the sink must still be empty.
    if (text.kind == Outcome::Kind::Expansion) std::move(printer).finish();
    SCOPED_TRACE(tokens.text);
    EXPECT_EQ(text.kind, tokens.kind);
    EXPECT_EQ(text.range, tokens.range);
    if (tokens.kind == Outcome::Kind::Expansion) {
      EXPECT_EQ(tokens.text, source::to_string(tokens.expansion));
      EXPECT_EQ(streamed.text, tokens.text);
      EXPECT_TRUE(text.text.empty());
      EXPECT_TRUE(text.expansion.empty());
    } else {
      EXPECT_EQ(text.text, tokens.text);
      EXPECT_TRUE(streamed.text.empty()) << "a failing macro writes nothing";
      // Unlike a success, a failure hands back its error tokens in the outcome even when a printer
      // was given.
      EXPECT_EQ(source::to_string(text.expansion), source::to_string(tokens.expansion));
    }
  }
}

// Renders the output of to_compile_error with each token's span, so the
// test sees both the tokens and where the compiler will put them.
std::string with_spans(const TokenStream& stream, Span start, Span end) {
  std::string out;
  for (const TokenTree& tree : stream) {
    // The start is tested first, so when both spans are equal every token is marked `S`, the
    // message included.
    const char* where = tree.span() == start ? "S" : tree.span() == end ? "E" : "?";
    if (const proc_macro::Group* group = tree.as_group()) {
      // Shows only the group's first tree, in parentheses whatever the delimiter, so the group
      // must not be empty. The letter after it is the span of the group itself.
      out += "(" + source::to_string(group->stream().trees()[0]) + ")" + where;
      // The token inside must carry the end span too; a `!` after the letter marks one that does
      // not.
      if (group->stream().trees()[0].span() != end) out += "!";
    } else {
      out += source::to_string(tree) + where + " ";
    }
  }
  return out;
}

// A message keeps static text as a view and owns only Text: an owner of
// another type, a temporary std::string above all, would dangle.
static_assert(std::is_constructible_v<Message, std::string_view> && std::is_constructible_v<Message, const char*>);
static_assert(std::is_constructible_v<Message, Text> && std::is_constructible_v<Message, const Text&>);
static_assert(!std::is_constructible_v<Message, std::string> && !std::is_constructible_v<Message, const std::string&>);

TEST(Error, CompileErrorCarriesTheStartSpanOnThePathAndTheEndSpanOnTheMessage) {
  const Span start = Span::from_index(7);
  const Span end = Span::from_index(9);
  const Span mixed = Span::mixed_site();
  // `start` and `end` are what the error must answer, which differs from what it was built with
  // when a span is missing.
  struct Case {
    Error error;
    Span start, end;
    std::string expected;
  };
  // The second row has no start, which falls back to the mixed site. The third has no end, which
  // falls back to the start, so its message is marked `S`. The fourth has neither, and both become
  // the mixed site.
  const Case cases[] = {
      {InvalidComponent{"hour", Text("26"), start, end}, start, end,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")E)"},
      {InvalidComponent{"hour", Text("26"), proc_macro::none, end}, mixed, end,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")E)"},
      {InvalidComponent{"hour", Text("26"), start, proc_macro::none}, start, start,
       R"(:S :S coreS :S :S compile_errorS !S ("invalid component: hour was 26")S)"},
      {UnexpectedEndOfInput{}, mixed, mixed, R"(:S :S coreS :S :S compile_errorS !S ("unexpected end of input")S)"},
      {Custom{Text("say \"hi\" \\ there"), start, end}, start, end,
       R"(:S :S coreS :S :S compile_errorS !S ("say \"hi\" \\ there")E)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.span_start(), c.start) << std::string_view(c.error.to_string());
    EXPECT_EQ(c.error.span_end(), c.end) << std::string_view(c.error.to_string());
    // Each token resolves at the mixed site, located at the error's span.
    const Span located_start = Span::mixed_site().located_at(c.start);
    const Span located_end = Span::mixed_site().located_at(c.end);
    // `located_at` changes only where a span points; names still resolve as at the mixed site.
    EXPECT_EQ(located_start.location(), c.start.location());
    EXPECT_TRUE(located_start.resolves_at_mixed_site());
    EXPECT_EQ(with_spans(c.error.to_compile_error(), located_start, located_end), c.expected);
  }

  // An error made from a token takes both its start and its end from that token's one span.
  proc_macro::Punct comma(',', proc_macro::Spacing::Alone);
  comma.set_span(start);
  const Error unexpected = UnexpectedToken{comma};
  EXPECT_EQ(unexpected.to_string(), "unexpected token: ,");
  EXPECT_EQ(unexpected.span_start(), start);
  EXPECT_EQ(unexpected.span_end(), start);
}

}  // namespace
}  // namespace zendal_macros
