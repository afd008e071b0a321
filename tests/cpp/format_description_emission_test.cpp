// Emission of format items: owned item trees as BorrowedFormatItem
// expressions, and the spans and spacing of every emitted token.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "format_description_support.hpp"

namespace zendal_macros::testing {
namespace {

const std::string day = "BorrowedFormatItem :: Component { 0 : Component :: Day ( «Day :: default ( )» ) }";
const std::string second = "BorrowedFormatItem :: Component { 0 : Component :: Second ( «Second :: default ( )» ) }";
std::string literal(std::string_view text) { return "BorrowedFormatItem :: Literal ( b\"" + std::string(text) + "\" )"; }

struct EmissionCase {
  std::string_view description;
  std::string item;
};

TEST(FormatDescriptionEmission, Items) {
  const EmissionCase cases[] = {
      {"x", literal("x")},
      {"[day]", day},
      {"[month repr:short]",
       "BorrowedFormatItem :: Component { 0 : Component :: Month ( { let mut __zendal_value = Month :: default ( ) ; "
       "__zendal_value . repr = MonthRepr :: Short ; __zendal_value } ) }"},
      // a nested description of one item is that item, without a Compound
      {"[optional [x]]", "BorrowedFormatItem :: Optional { 0 : & " + literal("x") + " }"},
      {"[optional []]", "BorrowedFormatItem :: Optional { 0 : & BorrowedFormatItem :: Compound { 0 : & [ ] } }"},
      {"[optional [:[second]]]", "BorrowedFormatItem :: Optional { 0 : & BorrowedFormatItem :: Compound { 0 : & [ " +
                                     literal(":") + " , " + second + " , ] } }"},
      {"[first [a] [b[day]]]", "BorrowedFormatItem :: First { 0 : & [ " + literal("a") +
                                   " , BorrowedFormatItem :: Compound { 0 : & [ " + literal("b") + " , " + day +
                                   " , ] } , ] }"},
      {"[first ]", "BorrowedFormatItem :: First { 0 : & [ ] }"},
      // an optional group around a single first group: no Compound between them
      {"[optional [[first [a] [b]]]]", "BorrowedFormatItem :: Optional { 0 : & BorrowedFormatItem :: First { 0 : & [ " +
                                           literal("a") + " , " + literal("b") + " , ] } }"},
  };
  for (const EmissionCase& c : cases) EXPECT_EQ(compile_one(V2, c.description), c.item) << c.description;
}

// Literal bytes that need escapes, and bytes that are not UTF-8, come out as
// exactly those bytes.
TEST(FormatDescriptionEmission, LiteralBytes) {
  EXPECT_EQ(compile_one(V1, "\"\\\t\n\x7f\xff\xc3\xa9"), literal("\\\"\\\\\\t\\n\\x7f\\xff\\xc3\\xa9"));
}

// Every literal item is its own expression: version 1's escaped bracket is a
// one-byte literal, and adjacent literals are not merged.
TEST(FormatDescriptionEmission, AdjacentLiteralsStayApart) {
  EXPECT_EQ(compile(V1, "a[[b").items, (std::vector<std::string>{literal("a"), literal("["), literal("b")}));
  EXPECT_EQ(compile(V2, "a\\[b").items, (std::vector<std::string>{literal("a"), literal("["), literal("b")}));
  EXPECT_EQ(compile(V1, "[optional [a[[b]]").items,
            (std::vector<std::string>{"BorrowedFormatItem :: Optional { 0 : & BorrowedFormatItem :: Compound { 0 : & [ " +
                                      literal("a") + " , " + literal("[") + " , " + literal("b") + " , ] } }"}));
}

// Text that both versions read alike compiles to the same tokens.
TEST(FormatDescriptionEmission, VersionsAgreeOnCommonText) {
  for (std::string_view description :
       {"", "[year]-[month repr:short]-[day]", "[optional [:[hour]]] [first [a[period]] [x]]",
        "a]b [ignore count:2][end]", "[weekday repr:monday one_indexed:false] [week_number repr:sunday]"}) {
    const Compiled v1 = compile(V1, description);
    const Compiled v2 = compile(V2, description);
    EXPECT_FALSE(v1.error) << description;
    EXPECT_EQ(v1.items, v2.items) << description;
  }
}

// Identifiers have the mixed-site span; punctuation, literals and groups the
// call site. Spacing is visible in the rendering: `::` is a Joint `:` before
// an Alone one, and no other punctuation is Joint.
void expect_spans(const TokenStream& stream) {
  for (const TokenTree& tree : stream) {
    if (tree.as_ident()) {
      EXPECT_EQ(tree.span(), Span::mixed_site()) << source::to_string(tree);
    } else {
      EXPECT_EQ(tree.span(), Span::call_site()) << source::to_string(tree);
    }
    if (const auto* punct = tree.as_punct(); punct && punct->spacing() == Spacing::Joint) {
      EXPECT_EQ(punct->as_char(), ':');
    }
    if (const auto* group = tree.as_group()) expect_spans(group->stream());
  }
}

TEST(FormatDescriptionEmission, SpansAndSpacing) {
  auto items = format_description::compile(
      V2, bytes_of("x[day padding:space][optional [[ignore count:4]]][first [[year base:iso_week]] []]"),
      test_literal_span);
  ASSERT_TRUE(items);
  for (auto& item : items.value()) expect_spans(into_token_stream(std::move(item)));
}

}  // namespace
}  // namespace zendal_macros::testing
