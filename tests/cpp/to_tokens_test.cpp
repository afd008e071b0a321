// The token builders every emitter uses.
#include <gtest/gtest.h>

#include <cstdint>

#include "source/printer.hpp"
#include "src/foundation/error.hpp"
#include "src/foundation/to_tokens.hpp"

namespace zendal_macros {
namespace {

TEST(ToTokens, IntegersBooleansAndTheNonZeroCount) {
  EXPECT_EQ(source::to_string(to_token_tree(std::int8_t{-30})), "-30");
  EXPECT_NE(to_token_tree(std::int8_t{-30}).as_literal(), nullptr);
  EXPECT_EQ(source::to_string(to_token_tree(std::uint32_t{999'999'999})), "999999999");
  EXPECT_EQ(source::to_string(to_token_tree(std::int32_t{-999'999})), "-999999");
  for (bool value : {true, false}) {
    const TokenTree tree = to_token_tree(value);
    ASSERT_NE(tree.as_ident(), nullptr);
    EXPECT_EQ(source::to_string(tree), value ? "true" : "false");
    EXPECT_EQ(tree.span(), Span::mixed_site());
  }
  const TokenTree count = to_token_tree(NonZeroU16{1});
  // As the compiler prints a stream a macro built: `::` glued, spaced apart.
  EXPECT_EQ(source::to_string(count), "{\n    unsafe\n    {\n        :: core :: num :: NonZero :: < :: core :: primitive :: u16 > ::\n        new_unchecked(1)\n    }\n}");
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
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first.trees()[1].as_group()->stream().size(), 2u);
  EXPECT_EQ(source::to_string(first.trees()[2]), "c");
}

}  // namespace
}  // namespace zendal_macros
