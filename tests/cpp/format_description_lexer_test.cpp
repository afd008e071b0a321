// The format-description lexer of both versions: bytes to located tokens.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format_description_support.hpp"
#include "src/format_description/lexer.hpp"

namespace zendal_macros::testing {
namespace {

using format_description::lexer::BracketKind;
using format_description::lexer::ComponentKind;
using format_description::lexer::Token;

// `[` `]` for brackets, `lit(..)`, `ws(..)` and `part(..)` for the runs, each
// followed by its byte range; `error(message)` for an error item.
std::string render_token(const Token& token) {
  auto range = [](const format_description::ByteRange& span) {
    return "@" + std::to_string(span.start.byte) + "-" + std::to_string(span.end.byte);
  };
  switch (token.kind) {
    case Token::Kind::Literal: return "lit(" + text_of(token.value.value) + ")" + range(token.value.span);
    case Token::Kind::ComponentPart:
      return (token.part_kind == ComponentKind::Whitespace ? "ws(" : "part(") + text_of(token.value.value) + ")" +
             range(token.value.span);
    case Token::Kind::Bracket: break;
  }
  return (token.bracket_kind == BracketKind::Opening ? "[@" : "]@") + std::to_string(token.location.byte);
}

std::string lex_all(FormatDescriptionVersion version, std::string_view description) {
  format_description::lexer::Lexed lexed =
      format_description::lexer::lex(version, bytes_of(description), test_literal_span);
  std::string out;
  while (auto item = lexed.next()) {
    if (!out.empty()) out += ' ';
    if (*item) {
      out += render_token(item->value());
    } else {
      EXPECT_EQ(item->error().literal_span, test_literal_span);
      out += "error(" + std::string(item->error().message) + ")";
    }
  }
  return out;
}

struct LexCase {
  FormatDescriptionVersion version;
  std::string_view description;
  std::string_view tokens;
};

TEST(FormatDescriptionLexer, Tokens) {
  const LexCase cases[] = {
      {V1, "", ""},
      {V1, "[year]-[month]", "[@0 part(year)@1-4 ]@5 lit(-)@6-6 [@7 part(month)@8-12 ]@13"},
      {V1, "[hour padding:zero]", "[@0 part(hour)@1-4 ws( )@5-5 part(padding:zero)@6-17 ]@18"},
      // a run ends where whitespace starts or stops; tab and CR are whitespace, VT is not
      {V1, "[a \t\r\n\fb\vc]", "[@0 part(a)@1-1 ws( \t\r\n\f)@2-6 part(b\vc)@7-9 ]@10"},
      // `]` outside brackets is text up to the next `[`
      {V1, "a]b[c]]d", "lit(a]b)@0-2 [@3 part(c)@4-4 ]@5 lit(]d)@6-7"},
      {V2, "a]b", "lit(a]b)@0-2"},
      // version 1: a doubled `[` is two openings and keeps the depth, at any depth
      {V1, "[[x]", "[@0 [@1 lit(x])@2-3"},
      {V1, "[a[[b]c", "[@0 part(a)@1-1 [@2 [@3 part(b)@4-4 ]@5 lit(c)@6-6"},
      // version 1: a backslash is text, but ends a run inside brackets
      {V1, "a\\b", "lit(a\\b)@0-2"},
      {V1, "[a\\b]", "[@0 part(a)@1-1 part(\\b)@2-3 ]@4"},
      // version 2: escapes are one-byte tokens spanning the backslash too
      {V2, "a\\[b", "lit(a)@0-0 lit([)@1-2 lit(b)@3-3"},
      {V2, "\\\\\\]", "lit(\\)@0-1 lit(])@2-3"},
      {V2, "[a\\]b]", "[@0 part(a)@1-1 part(])@2-3 part(b)@4-4 ]@5"},
      {V2, "[[x]", "[@0 [@1 part(x)@2-2 ]@3"},
      // non-ASCII bytes are ordinary non-whitespace bytes
      {V1, "\xC3\xA9[\xC2\xA0]", "lit(\xC3\xA9)@0-1 [@2 part(\xC2\xA0)@3-4 ]@5"},
      // version 2 escape errors; the lexer goes on after them
      {V2, "a\\n", "lit(a)@0-0 error(invalid escape sequence) lit(n)@2-2"},
      {V2, "a\\", "lit(a)@0-0 error(unexpected end of input)"},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(lex_all(c.version, c.description), c.tokens) << "v" << (c.version == V1 ? 1 : 2) << " " << c.description;
  }
}

// More than 255 levels: the depth is not an 8-bit counter, so brackets deep
// inside stay brackets and the text between them stays component parts.
TEST(FormatDescriptionLexer, DepthBeyond255) {
  const std::string description = std::string(300, '[') + "x" + std::string(300, ']') + "y";
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "[@" + std::to_string(i) + " ";
  expected += "part(x)@300-300";
  for (int i = 0; i < 300; ++i) expected += " ]@" + std::to_string(301 + i);
  expected += " lit(y)@601-601";
  EXPECT_EQ(lex_all(V2, description), expected);
}

// The look-ahead operations see tokens only: an error item is left for next().
TEST(FormatDescriptionLexer, LookAheadLeavesErrorsInPlace) {
  format_description::lexer::Lexed lexed = format_description::lexer::lex(V2, bytes_of("[\\x"), test_literal_span);
  ASSERT_TRUE(lexed.next_if_opening_bracket());
  EXPECT_FALSE(lexed.next_if_whitespace());
  EXPECT_FALSE(lexed.next_if_not_whitespace());
  EXPECT_FALSE(lexed.next_if_closing_bracket());
  EXPECT_FALSE(lexed.peek_closing_bracket());
  auto error = lexed.next();
  ASSERT_TRUE(error && !*error);
  EXPECT_EQ(error->error().message, "invalid escape sequence");
}

TEST(FormatDescriptionLexer, LookAheadTakesOnlyItsKind) {
  format_description::lexer::Lexed lexed = format_description::lexer::lex(V1, bytes_of("[ a]"), test_literal_span);
  EXPECT_FALSE(lexed.next_if_closing_bracket());
  EXPECT_EQ(lexed.next_if_opening_bracket()->byte, 0u);
  EXPECT_FALSE(lexed.next_if_not_whitespace());
  EXPECT_EQ(text_of(lexed.next_if_whitespace()->value), " ");
  EXPECT_EQ(text_of(lexed.next_if_not_whitespace()->value), "a");
  EXPECT_EQ(lexed.peek_closing_bracket()->byte, 3u);
  EXPECT_EQ(lexed.next_if_closing_bracket()->byte, 3u);
  EXPECT_FALSE(lexed.next());
  EXPECT_FALSE(lexed.next_if_opening_bracket());
}

}  // namespace
}  // namespace zendal_macros::testing
