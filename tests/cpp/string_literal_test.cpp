// The string-literal decoder: literal source text to the value the language
// gives it, and the literals it refuses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "format_description_support.hpp"
#include "src/foundation/string_literal.hpp"

namespace zendal_macros::testing {
namespace {

MacroResult<std::pair<Span, proc_macro::Vector<std::uint8_t>>> decode(std::string_view source) {
  return string_literal::parse(proc_macro::Literal::from_source(std::string(source), test_literal_span));
}

std::string decoded(std::string_view source) {
  auto result = decode(source);
  if (!result) return "error: " + std::string(result.error().to_string());
  EXPECT_EQ(result->first, test_literal_span);
  return std::string(result->second.begin(), result->second.end());
}

struct DecodeCase {
  std::string_view source;
  std::string value;
};

TEST(StringLiteral, DecodesEveryForm) {
  const DecodeCase cases[] = {
      {R"("")", ""},
      {R"("[year]")", "[year]"},
      {R"("a\tb")", "a\tb"},
      {R"("\n\r\t\\\0\"\'")", std::string("\n\r\t\\\0\"'", 7)},
      {R"("\x41\x7f")", "A\x7f"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},  // é as written
      {R"("\u{e9}")", "\xC3\xA9"},
      {R"("\u{1F600}")", "\xF0\x9F\x98\x80"},
      {R"("\u{1_F600}")", "\xF0\x9F\x98\x80"},
      {R"("\u{10FFFF}")", "\xF4\x8F\xBF\xBF"},
      {R"("\u{7FF}\u{800}\u{FFFF}\u{10000}")", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80"},
      {R"("abc"suffix)", "abc"},
      {R"(b"\xFF\x00")", std::string("\xFF\x00", 2)},
      {R"(b"\x41\\")", "A\\"},
      {R"(b"x"_s)", "x"},
      {R"(r"\n")", "\\n"},
      {R"(r#"a"b"#)", "a\"b"},
      {R"(r##"a"#b"##)", "a\"#b"},
      {R"(r"x"suffix)", "x"},
      {R"(br"\xFF")", "\\xFF"},
      {R"(br#"["]"#)", "[\"]"},
      {"\"a\r\nb\"", "a\nb"},  // CR LF as written is a line feed
      {"r\"a\r\nb\"", "a\r\nb"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decoded(c.source), c.value) << c.source;
}

// A backslash at the end of a line skips the line break and the space, tab,
// line feed and carriage return after it, as the compiler does, and nothing
// else: other whitespace stays in the value.
TEST(StringLiteral, LineContinuationSkipsOnlyAsciiWhitespace) {
  const DecodeCase cases[] = {
      {"\"a\\\n    b\"", "ab"},
      {"\"a\\\n \t\n\r\n  b\"", "ab"},
      {"\"a\\\r\n\tb\"", "ab"},
      {"\"a\\\n\"", "a"},
      {"b\"a\\\n   b\"", "ab"},
      {"\"a\\\n \xC2\xA0" "b\"", "a\xC2\xA0" "b"},      // U+00A0 is kept
      {"\"a\\\n\xE2\x80\x83" "b\"", "a\xE2\x80\x83" "b"},  // U+2003 too
      {"\"a\\\n\x0C" "b\"", "a\x0C" "b"},                // and form feed
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decoded(c.source), c.value) << c.source;
}

TEST(StringLiteral, OtherLiteralsAreNotStrings) {
  for (std::string_view source : {"'a'", "b'a'", "12", "1.5", "c\"x\"", "cr\"x\"", "cr#\"x\"#", "true"}) {
    auto result = decode(source);
    ASSERT_FALSE(result) << source;
    EXPECT_EQ(result.error().to_string(), "expected string literal") << source;
    EXPECT_EQ(result.error().span_start(), test_literal_span) << source;
    EXPECT_EQ(result.error().span_end(), test_literal_span) << source;
  }
}

// The compiler reports these and still hands the literal over, so each is
// an error of the macro's over the literal, never an internal one.
TEST(StringLiteral, MalformedEscapesAreErrors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("\q")", "invalid escape in string literal"},
      {R"("[hour] \[")", "invalid escape in string literal"},
      {R"(b"\u{41}")", "invalid escape in string literal"},
      {R"("\xZ1")", "invalid escape in string literal"},
      {R"("\x80")", "invalid escape in string literal"},
      {R"("\u{}")", "invalid escape in string literal"},
      {R"("\u{_1}")", "invalid escape in string literal"},
      {R"("\u{D800}")", "invalid escape in string literal"},
      {R"("\u{110000}")", "invalid escape in string literal"},
      {R"("\u{1234567}")", "invalid escape in string literal"},
      {R"("\u41")", "invalid escape in string literal"},
      {"\"\\", "invalid escape in string literal"},
      {"\"a\rb\"", "bare carriage return in string literal"},
      {"\"a\\\rb\"", "invalid escape in string literal"},  // a CR alone continues no line
      {"r\"a\rb\"", "bare carriage return in string literal"},
      {"br#\"a\rb\"#", "bare carriage return in string literal"},
      {"b\"\xC3\xA9\"", "character beyond ASCII in byte string literal"},
      {"br\"\xC3\xA9\"", "character beyond ASCII in byte string literal"},
  };
  for (const auto& [source, message] : cases) {
    const auto decoded = decode(source);
    ASSERT_FALSE(decoded) << source;
    EXPECT_EQ(decoded.error().to_string(), message) << source;
    EXPECT_EQ(decoded.error().span_start(), test_literal_span) << source;
  }
}

}  // namespace
}  // namespace zendal_macros::testing
