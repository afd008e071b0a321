// The token builders every emitter uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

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

// The decimal digits of each integer constructor, at the limits of its type:
// a sign, every digit of the widest value, and u8/i8 written as numbers
// rather than characters.
TEST(ToTokens, IntegerLiteralsAtTheLimitsOfTheirTypes) {
  using proc_macro::Literal;
  const struct {
    Literal literal;
    std::string_view text;
  } cases[] = {
      {Literal::u8_unsuffixed(0), "0"},
      {Literal::u8_unsuffixed(255), "255"},
      {Literal::i8_unsuffixed(-128), "-128"},
      {Literal::i8_unsuffixed(127), "127"},
      {Literal::u16_unsuffixed(65535), "65535"},
      {Literal::i32_unsuffixed(INT32_MIN), "-2147483648"},
      {Literal::u32_unsuffixed(UINT32_MAX), "4294967295"},
      {Literal::usize_unsuffixed(SIZE_MAX), SIZE_MAX == UINT64_MAX ? "18446744073709551615" : "4294967295"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.literal.to_string(), c.text);
    EXPECT_EQ(c.literal.kind(), Literal::Kind::Integer) << c.text;
  }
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
