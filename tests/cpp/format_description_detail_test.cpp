// What zendal-expand knows of an error inside a format description beyond
// the compiler's message: the offending bytes of the literal (or, when
// escapes keep them from being pointed at, which item they are in) and the
// nearest valid spelling of a misspelled word. The macro's own error is
// unchanged: the entry tests check it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/expand.hpp"

namespace zendal_macros::tools {
namespace {

struct DetailCase {
  std::string_view input;  // between the parentheses of format_description!
  std::string_view message;
  std::string_view underlined;  // the offending bytes as written
  std::string_view suggestion;  // empty: none
};

TEST(FormatDescriptionDetail, PointsAtTheOffendingBytes) {
  const DetailCase cases[] = {
      // resolution
      {R"("[year]-[yaer]")", "invalid component", "yaer", "year"},
      {R"("[YAER]")", "invalid component", "YAER", "year"},
      {R"("[days]")", "invalid component", "days", "day"},
      {R"("[mnth]")", "invalid component", "mnth", "month"},
      {R"("[unix_timstamp]")", "invalid component", "unix_timstamp", "unix_timestamp"},
      {R"("[x]")", "invalid component", "x", ""},
      {R"("[optinal [x]]")", "modifier must be of the form `key:value`", "[", ""},
      {R"("[day paddin:zero]")", "invalid modifier key", "paddin", "padding"},
      {R"("[hour padin:zero]")", "invalid modifier key", "padin", "padding"},
      {R"("[minute repr:12]")", "invalid modifier key", "repr", ""},
      {R"("[end padding:zero]")", "invalid modifier key", "padding", ""},
      {R"("[month repr:shrot]")", "invalid modifier value", "shrot", "short"},
      {R"("[month repr:full]")", "invalid modifier value", "full", ""},
      {R"("[weekday one_indexed:flase]")", "invalid modifier value", "flase", "false"},
      {R"("[day padding:zero padding:spcae]")", "invalid modifier value", "spcae", "space"},
      {R"("[ignore count:0]")", "invalid modifier value", "0", ""},
      {R"("[ignore]")", "missing required modifier", "ignore", ""},
      {R"("[first [a] [b[dya]]]")", "invalid component", "dya", "day"},
      // parsing
      {R"("[year] [hour")", "unclosed bracket", "[", ""},
      {R"("[optional [[year]")", "unclosed bracket", "[", ""},
      {R"("ab[]")", "expected component name", "[", ""},
      {R"("[optional[year]]")", "expected whitespace after `optional`", "optional", ""},
      {R"("[first[a]]")", "expected whitespace after `first`", "first", ""},
      {R"("[optional x]")", "expected opening bracket", "[", ""},
      {R"("[year [day]]")", "modifier must be of the form `key:value`", "[", ""},
      {R"("[year padding]")", "modifier must be of the form `key:value`", "padding", ""},
      {R"("[year :zero]")", "expected modifier key", ":zero", ""},
      {R"("[year padding:]")", "expected modifier value", "padding:", ""},
      {R"(version = 1, "x[optional [[year]]]")", "brackets do not balance: version 1 reads `[[` as an escaped bracket",
       "]]", ""},
      // lexing, in raw strings, where the backslashes are the description's
      {R"(version = 2, r"[year] \n")", "invalid escape sequence", R"(\n)", ""},
      {R"(version = 2, r"[year]\")", "unexpected end of input", R"(\)", ""},
      // every literal form written without escapes
      {R"(r#"[yaer]"#)", "invalid component", "yaer", "year"},
      {R"(b"[yaer]")", "invalid component", "yaer", "year"},
      {R"(br"[yaer]")", "invalid component", "yaer", "year"},
      {R"("日本 [yaer]")", "invalid component", "yaer", "year"},
      {"\"[year]\n  [yaer]\"", "invalid component", "yaer", "year"},
      {R"("[year]"suffix)", "", "", ""},
  };
  for (const DetailCase& c : cases) {
    const TextOutcome result = expand_text("format_description", c.input);
    if (c.message.empty()) {
      EXPECT_EQ(result.outcome.kind, Outcome::Kind::Expansion) << c.input;
      continue;
    }
    ASSERT_EQ(result.outcome.kind, Outcome::Kind::Error) << c.input;
    ASSERT_TRUE(result.outcome.detail) << c.input;
    const DescriptionDetail& detail = *result.outcome.detail;
    EXPECT_EQ(result.outcome.text, c.message) << c.input;
    EXPECT_EQ(detail.message, c.message) << c.input;
    ASSERT_TRUE(detail.range) << c.input;
    EXPECT_EQ(result.source.substr(detail.range->begin, detail.range->end - detail.range->begin), c.underlined)
        << c.input;
    EXPECT_EQ(detail.suggestion.value_or(""), c.suggestion) << c.input;
  }
}

struct ItemCase {
  std::string_view input;
  std::size_t item;
  std::string_view written;  // the offending bytes, decoded
  std::string_view suggestion;
};

// Escapes, or a line break written as CR LF, keep the decoded bytes from
// being the literal's text: the item and the bytes say where instead.
TEST(FormatDescriptionDetail, NamesTheItemWhenTheLiteralHasEscapes) {
  const ItemCase cases[] = {
      {R"("[year]\t[yaer]")", 3, "yaer", "year"},
      {R"("[year]\\[yaer]")", 3, "yaer", "year"},
      {R"(version = 2, "[year]\\[[yaer]")", 3, "yaer", "year"},
      {R"(version = 2, "[year]\\n")", 2, R"(\n)", ""},
      {"\"[year]\\\n     [yaer]\"", 2, "yaer", "year"},
      {R"("\u{65e5}[optional [[x]]]")", 2, "]]", ""},
      {R"(b"\xff[yaer]")", 2, "yaer", "year"},
      {"\"[year]\r\n[yaer]\"", 3, "yaer", "year"},
  };
  for (const ItemCase& c : cases) {
    const TextOutcome result = expand_text("format_description", c.input);
    ASSERT_EQ(result.outcome.kind, Outcome::Kind::Error) << c.input;
    ASSERT_TRUE(result.outcome.detail) << c.input;
    const DescriptionDetail& detail = *result.outcome.detail;
    EXPECT_FALSE(detail.range) << c.input;
    EXPECT_EQ(detail.item, c.item) << c.input;
    EXPECT_EQ(detail.written, c.written) << c.input;
    EXPECT_EQ(detail.suggestion.value_or(""), c.suggestion) << c.input;
  }
}

// Errors before the description is compiled are the compiler's alone.
TEST(FormatDescriptionDetail, NoneOutsideTheDescription) {
  for (std::string_view input : {"", "version = 3, \"[x]\"", "\"[x]\" \"[y]\"", "12", "c\"[x]\""}) {
    const TextOutcome result = expand_text("format_description", input);
    ASSERT_EQ(result.outcome.kind, Outcome::Kind::Error) << input;
    EXPECT_FALSE(result.outcome.detail) << input;
  }
}

TEST(FormatDescriptionDetail, NearestSpelling) {
  const proc_macro::TextView words[] = {"padding", "repr", "case_sensitive"};
  struct Case {
    std::string_view written, nearest;
  } cases[] = {
      {"paddign", "padding"}, {"PADDING", "padding"}, {"pad", ""},    {"rpr", "repr"},
      {"reprs", "repr"},      {"casesensitive", "case_sensitive"},      {"case", ""},
      {"", ""},               {"xxxx", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_spelling(c.written, words).value_or(""), c.nearest) << c.written;
}

}  // namespace
}  // namespace zendal_macros::tools
