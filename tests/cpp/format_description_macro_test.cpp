// format_description! as a whole: the invocation's input as source text, the
// version prefix, the string literal, the emitted table and the errors with
// the text they are reported over.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format_description_support.hpp"

namespace zendal_macros::testing {
namespace {

// The fixed tokens around the items. table() joins the pieces with plain spaces, so `items` has to
// bring its own trailing comma, as in `year + " ,"`. An empty `items` would leave two spaces
// between the brackets, which is why the empty description's row below spells its text out in
// full.
const std::string table_start = "const { use :: zendal :: format_description :: { * , modifier :: * } ; & [ ";
const std::string table_end = " ] as & [ BorrowedFormatItem ] }";
std::string table(std::string_view items) { return table_start + std::string(items) + table_end; }

// What a component without modifiers becomes: a bare default() call. A description such as `[month
// repr:short]` gives a block that assigns fields instead, so it can't be compared with these
// strings.
const std::string year = "BorrowedFormatItem :: Component { 0 : Component :: Year ( «Year :: default ( )» ) }";
const std::string month = "BorrowedFormatItem :: Component { 0 : Component :: Month ( «Month :: default ( )» ) }";
const std::string dash = "BorrowedFormatItem :: Literal ( b\"-\" )";
const std::string bracket = "BorrowedFormatItem :: Literal ( b\"[\" )";

// `tokens` owns its text because table() returns a temporary; a view of it would dangle once the
// array is initialized.
struct ExpandCase {
  std::string_view input;
  std::string tokens;
};

TEST(FormatDescriptionMacro, Expansions) {
  // Without a prefix the description is read as version 1. The three `bracket` rows reach the same
  // one-byte literal by different routes: `[[` in version 1, and `\[` in version 2, written once
  // with an escaped backslash and once raw. In the last row the backslash before the line break
  // makes the literal drop the break and the indentation, so no whitespace item appears between
  // year and dash.
  const ExpandCase cases[] = {
      {R"("")", "const { use :: zendal :: format_description :: { * , modifier :: * } ; & [ ] as & [ BorrowedFormatItem ] }"},
      {R"("[year]-[month]")", table(year + " , " + dash + " , " + month + " ,")},
      {R"(version = 1, "[year]-[month]")", table(year + " , " + dash + " , " + month + " ,")},
      {R"(version = 2, "[year]-[month]")", table(year + " , " + dash + " , " + month + " ,")},
      {R"(version=2,"[year]")", table(year + " ,")},
      {R"(version = 1, "[[")", table(bracket + " ,")},
      {R"(version = 2, "\\[")", table(bracket + " ,")},
      {R"(version = 2, r"\[")", table(bracket + " ,")},
      {R"(b"[year]")", table(year + " ,")},
      {R"(br#"[year]"#)", table(year + " ,")},
      {"\"[year]\\\n     -[month]\"", table(year + " , " + dash + " , " + month + " ,")},
  };
  for (const ExpandCase& c : cases) {
    const Expansion expansion = expand(c.input);
    EXPECT_EQ(expansion.message, "") << c.input;
    EXPECT_EQ(expansion.tokens, c.tokens) << c.input;
  }
}

struct FailCase {
  std::string_view input;
  std::string_view message;
  // The source text under the error, or `<invocation>` when the input ended before the token that
  // was needed.
  std::string_view reported;
};

void expect_failures(std::initializer_list<FailCase> cases) {
  for (const FailCase& c : cases) {
    const Expansion expansion = expand(c.input);
    // A failed expansion must yield no tokens besides its message.
    EXPECT_EQ(expansion.tokens, "") << c.input;
    EXPECT_EQ(expansion.message, c.message) << c.input;
    EXPECT_EQ(expansion.reported, c.reported) << c.input;
  }
}

// A token that isn't a literal gives "expected 1 or 2", while a literal other than a plain 1 or 2
// is an invalid version. Comparing numeric values would not do, since `01` and `1u8` must fail
// too.
TEST(FormatDescriptionMacro, PrefixErrors) {
  expect_failures({
      {"", "expected string literal", "<invocation>"},
      {"version", "expected `=`", "<invocation>"},
      {"version : 2, \"x\"", "expected `=`", ":"},
      {"version 2, \"x\"", "expected `=`", "2"},
      {"version =", "expected 1 or 2", "<invocation>"},
      {"version = x, \"x\"", "expected 1 or 2", "x"},
      {"version = (2), \"x\"", "expected 1 or 2", "(2)"},
      {"version = 3, \"x\"", "invalid format description version", "3"},
      {"version = \"2\", \"x\"", "invalid format description version", "\"2\""},
      {"version = 01, \"x\"", "invalid format description version", "01"},
      {"version = 1u8, \"x\"", "invalid format description version", "1u8"},
      {"version = 2.0, \"x\"", "invalid format description version", "2.0"},
      {"version = 2 \"x\"", "unexpected token: \"x\"", "\"x\""},
      {"version = 2", "unexpected end of input", "<invocation>"},
      {"version = 2,", "expected string literal", "<invocation>"},
  });
}

// Nothing may follow the string literal, not even a comma, and the first extra token is the one
// reported.
TEST(FormatDescriptionMacro, StringLiteralErrors) {
  expect_failures({
      {"foo", "expected string literal", "foo"},
      {"'a'", "expected string literal", "'a'"},
      {"12", "expected string literal", "12"},
      {"c\"x\"", "expected string literal", "c\"x\""},
      {"(\"x\")", "expected string literal", "(\"x\")"},
      {"\"a\" \"b\"", "unexpected token: \"b\"", "\"b\""},
      {"\"[year]\" x", "unexpected token: x", "x"},
      {"version = 2, \"a\", \"b\"", "unexpected token: ,", ","},
  });
}

// Every description error is reported over the whole string literal.
TEST(FormatDescriptionMacro, DescriptionErrorsCoverTheLiteral) {
  // `reported` is the literal as written, with its quotes, prefix and undecoded escapes: `"a\\n"`
  // reaches the version 2 lexer as `a\n`, whose backslash starts the invalid escape.
  expect_failures({
      {R"("[year")", "unclosed bracket", R"("[year")"},
      {R"(version = 2, "a\\n")", "invalid escape sequence", R"("a\\n")"},
      {R"(version = 2, "a\\")", "unexpected end of input", R"("a\\")"},
      {R"(r#"[days]"#)", "invalid component", R"(r#"[days]"#)"},
      {R"("[year padding:wide]")", "invalid modifier value", R"("[year padding:wide]")"},
      {R"("[optional [[year]]]")", "brackets do not balance: version 1 reads `[[` as an escaped bracket",
       R"("[optional [[year]]]")"},
      {R"(version = 2, "[optional [[year]]")", "unclosed bracket", R"("[optional [[year]]")"},
  });
}

}  // namespace
}  // namespace zendal_macros::testing
