// The description parser: tokens to syntax-tree items, and its errors.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format_description_support.hpp"
#include "src/format_description/ast.hpp"

namespace zendal_macros::testing {
namespace {

namespace ast = format_description::ast;

std::string render_items(const proc_macro::Vector<ast::Item>& items);

// `"text"` for a literal, `[[` for an escaped bracket, `name(key=value ...)`
// for a component, `optional{...}` and `first{{...} {...}}` for the groups.
std::string render_item(const ast::Item& item) {
  switch (item.kind) {
    case ast::Item::Kind::Literal: return '"' + text_of(item.text.value) + '"';
    case ast::Item::Kind::EscapedBracket: return "[[";
    case ast::Item::Kind::Component: {
      std::string out = text_of(item.text.value) + "(";
      for (std::size_t i = 0; i < item.modifiers.size(); ++i) {
        if (i > 0) out += ' ';
        out += text_of(item.modifiers[i].key.value) + "=" + text_of(item.modifiers[i].value.value);
      }
      return out + ")";
    }
    case ast::Item::Kind::Optional: return "optional{" + render_items(item.nested[0].items) + "}";
    case ast::Item::Kind::First: break;
  }
  std::string out = "first{";
  for (std::size_t i = 0; i < item.nested.size(); ++i) {
    out += (i > 0 ? " {" : "{") + render_items(item.nested[i].items) + "}";
  }
  return out + "}";
}

std::string render_items(const proc_macro::Vector<ast::Item>& items) {
  std::string out;
  for (const ast::Item& item : items) out += (out.empty() ? "" : " ") + render_item(item);
  return out;
}

// Every top-level item, or the first error as "error: message".
std::string parse_all(FormatDescriptionVersion version, std::string_view description) {
  ast::Parser parser =
      ast::parse(version, format_description::lexer::lex(version, bytes_of(description), test_literal_span));
  proc_macro::Vector<ast::Item> items;
  while (auto item = parser.next()) {
    if (!*item) return "error: " + std::string(item->error().message);
    items.push_back(std::move(item->value()));
  }
  return render_items(items);
}

struct ParseCase {
  FormatDescriptionVersion version;
  std::string_view description;
  std::string_view parsed;
};

void expect_cases(std::initializer_list<ParseCase> cases) {
  for (const ParseCase& c : cases) {
    EXPECT_EQ(parse_all(c.version, c.description), c.parsed) << "v" << (c.version == V1 ? 1 : 2) << " " << c.description;
  }
}

TEST(FormatDescriptionParser, Items) {
  expect_cases({
      {V1, "", ""},
      {V1, "[year]-[month repr:short]", R"(year() "-" month(repr=short))"},
      {V1, "[ year padding:zero ]", "year(padding=zero)"},
      {V1, "[year  padding:zero\trepr:full]", "year(padding=zero repr=full)"},
      {V1, "[year a:b:c]", "year(a=b:c)"},
      {V1, "[year:x]", "year:x()"},
      {V1, "[YEAR Repr:Last_Two]", "YEAR(Repr=Last_Two)"},
      // a repeated key is kept twice; resolution decides
      {V1, "[day padding:space padding:zero]", "day(padding=space padding=zero)"},
      // version 1's doubled bracket; the parser does not merge literals
      {V1, "a[[b", R"("a" [[ "b")"},
      {V1, "[[[year]", "[[ year()"},
      {V2, "a\\[b\\]", R"("a" "[" "b" "]")"},
  });
}

TEST(FormatDescriptionParser, NestedDescriptions) {
  expect_cases({
      {V2, "[optional [, [hour]]]", R"(optional{"," " " hour()})"},
      {V1, "[optional [x]]", R"(optional{"x"})"},
      {V1, "[optional []]", "optional{}"},
      {V1, "[optional [a]   ]", R"(optional{"a"})"},
      {V1, "[first [a] [b]]", R"(first{{"a"} {"b"}})"},
      {V1, "[first [a]  [b[day]] ]", R"(first{{"a"} {"b" day()}})"},
      {V1, "[first ]", "first{}"},
      {V2, "[optional [[first [a] [b]]]]", R"(optional{first{{"a"} {"b"}}})"},
      // text inside a nested description, spaces included, is literal text
      {V1, "[optional [ a b ]]", R"(optional{" " "a" " " "b" " "})"},
      // version 2 escapes inside a nested description are text too
      {V2, "[optional [\\]\\[]]", R"(optional{"]" "["})"},
      // the group keywords are lower case only
      {V1, "[Optional]", "Optional()"},
  });
}

TEST(FormatDescriptionParser, Errors) {
  expect_cases({
      {V1, "[year", "error: unclosed bracket"},
      {V1, "[year ", "error: unclosed bracket"},
      {V1, "[]", "error: expected component name"},
      {V1, "[ ]", "error: expected component name"},
      {V1, "[", "error: expected component name"},
      {V2, "[[", "error: expected component name"},
      {V1, "[year padding:]", "error: expected modifier value"},
      {V1, "[year :zero]", "error: expected modifier key"},
      {V1, "[year :]", "error: expected modifier key"},
      {V1, "[year padding]", "error: modifier must be of the form `key:value`"},
      {V1, "[year [day]]", "error: modifier must be of the form `key:value`"},
      {V1, "[Optional [x]]", "error: modifier must be of the form `key:value`"},
      {V1, "[optional[year]]", "error: expected whitespace after `optional`"},
      {V1, "[optional]", "error: expected whitespace after `optional`"},
      {V1, "[first[a]]", "error: expected whitespace after `first`"},
      {V1, "[optional x]", "error: expected opening bracket"},
      {V1, "[optional [x]", "error: unclosed bracket"},
      {V1, "[optional [x", "error: unclosed bracket"},
      {V1, "[first [a] x]", "error: unclosed bracket"},
      // an alternative that fails after its `[` is reported, not dropped
      {V2, "[first [a] [\\n]]", "error: invalid escape sequence"},
      {V2, "[first [[]]", "error: expected component name"},
      {V1, "[first [a] [[optional ]]]", "error: expected opening bracket"},
      {V1, "[first [a] [b", "error: unclosed bracket"},
  });
}

// A lexer error surfaces where the parser takes it with next(); inside a
// component the look-ahead skips it and the component is unclosed.
TEST(FormatDescriptionParser, LexerErrors) {
  expect_cases({
      {V2, "a\\n", "error: invalid escape sequence"},
      {V2, "a\\", "error: unexpected end of input"},
      {V2, "[year \\n]", "error: unclosed bracket"},
      {V2, "[optional [a\\n]]", "error: invalid escape sequence"},
  });
}

// Version 1 reads `[[` as an escaped bracket also right after `optional` or
// `first`, where the parser opens a nested description with the first `[`:
// the brackets then do not balance, which is reported as such (in version 2
// the same text nests as written).
TEST(FormatDescriptionParser, DoubledBracketOpeningANestedDescription) {
  constexpr std::string_view unbalanced = "error: brackets do not balance: version 1 reads `[[` as an escaped bracket";
  expect_cases({
      {V1, "[optional [[year]]]", unbalanced},
      {V1, "[first [[a]]]", unbalanced},
      {V1, "[first [a] [[b]]]", unbalanced},
      {V2, "[optional [[year]]]", "optional{year()}"},
      {V2, "[first [[a]]]", "first{{a()}}"},
      // where the lexer and the parser agree, version 1 reads `[[` inside as text
      {V1, "[optional [a[[b]]", R"(optional{"a" [[ "b"})"},
  });
}

// The top-level items come one at a time: an item before an error is yielded
// before the error is met.
TEST(FormatDescriptionParser, YieldsItemsBeforeTheError) {
  ast::Parser parser = ast::parse(V1, format_description::lexer::lex(V1, bytes_of("a[b][c"), test_literal_span));
  ASSERT_EQ(render_item(parser.next()->value()), R"("a")");
  ASSERT_EQ(render_item(parser.next()->value()), "b()");
  auto error = parser.next();
  ASSERT_TRUE(error && !*error);
  EXPECT_EQ(error->error().message, "unclosed bracket");
}

// Keys end before the colon, values start after it.
TEST(FormatDescriptionParser, ModifierSpans) {
  ast::Parser parser =
      ast::parse(V1, format_description::lexer::lex(V1, bytes_of("[year repr:full]"), test_literal_span));
  auto item = parser.next();
  const ast::Item& component = item->value();
  ASSERT_EQ(component.kind, ast::Item::Kind::Component);
  EXPECT_EQ(component.text.span.start.byte, 1u);
  EXPECT_EQ(component.text.span.end.byte, 4u);
  const ast::Modifier& modifier = component.modifiers[0];
  EXPECT_EQ(modifier.key.span.start.byte, 6u);
  EXPECT_EQ(modifier.key.span.end.byte, 9u);
  EXPECT_EQ(modifier.value.span.start.byte, 11u);
  EXPECT_EQ(modifier.value.span.end.byte, 14u);
}

}  // namespace
}  // namespace zendal_macros::testing
