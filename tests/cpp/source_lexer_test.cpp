// The source lexer against what the compiler's lexer makes of the same text:
// trees with their text, spacing and byte ranges; errors with their message
// and range; the printer's tokens of one group.
#include "source/lexer.hpp"
#include "source/printer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace source {
namespace {

using proc_macro::TokenStream;
using proc_macro::TokenTree;
using proc_macro::Group;
using proc_macro::Ident;
using proc_macro::Punct;
using proc_macro::Span;
using proc_macro::Spacing;

// `kind:text@begin-end` per tree; a Punct adds `:joint` or `:alone`, a group
// is its delimiter with its range, then its trees, then its closing delimiter.
void describe(const TokenStream& stream, const SourceMap& map, std::string& out) {
  // Appends to `out` rather than returning a string, so a nested call carries on the same text.
  // The separator depends only on whether `out` is empty: the first tree of a group is set off
  // from its opening delimiter just as siblings are from each other. `a(b)` gives `ident:a@0-1
  // (@1-4 ident:b@2-3 )`.
  for (const TokenTree& tree : stream) {
    if (!out.empty()) out += ' ';
    // The map gives no range for a span it did not make. Such a tree shows `@?` instead of failing
    // here, so the mismatch turns up in the compared text.
    std::optional<ByteRange> range = map.range(tree.span());
    // Offsets count bytes, not characters, and the end is exclusive: a two-byte `é` at the start
    // of the text is `@0-2`.
    std::string at = range ? "@" + std::to_string(range->begin) + "-" + std::to_string(range->end) : "@?";
    if (const Group* group = tree.as_group()) {
      // Both tables are indexed by the integer value of the group's delimiter, so their order has
      // to be that of the enum: parenthesis, brace, bracket, none.
      static constexpr const char* open[] = {"(", "{", "[", "<none>"};
      static constexpr const char* close[] = {")", "}", "]", "</none>"};
      auto d = static_cast<int>(group->delimiter());
      out += open[d] + at;
      // One call per nesting level. That is fine for the short inputs here, but the test with
      // 100000 nested groups walks the trees with a loop of its own instead.
      describe(group->stream(), map, out);
      // The space is written even when the group holds nothing, so `()` reads `(@0-2 )`. The
      // closing delimiter carries no range because the one after the opening delimiter already
      // covers both.
      out += std::string(" ") + close[d];
    } else if (const Punct* punct = tree.as_punct()) {
      // Starting from a `std::string` makes `+` append the character; with a plain literal it
      // would be pointer arithmetic. The character stands between two colons, so a joint colon
      // reads `punct:::joint`.
      out += std::string("punct:") + punct->as_char() + (punct->spacing() == Spacing::Joint ? ":joint" : ":alone") + at;
    } else if (const Ident* ident = tree.as_ident()) {
      // The text includes a raw identifier's `r#`, which is how `r#match` and `match` are told
      // apart in the expected strings.
      out += "ident:" + std::string(ident->to_string()) + at;
    } else {
      // What is neither group, punct nor identifier is taken as a literal, shown with its prefix
      // and suffix, as in `lit:12u8`.
      out += "lit:" + source::to_string(tree) + at;
    }
  }
}

// The map takes over the text and has to live until `describe` is done, since the ranges are
// looked up in it.
std::string lexed(std::string text) {
  SourceMap map("test.rs", std::move(text));
  LexResult result = lex(map);
  // With an error the tokens are dropped and only the first message is returned. A case that
  // should lex cleanly then fails showing the reason. Tests that need both tokens and errors call
  // `lex` themselves.
  if (!result.errors.empty()) return "error: " + result.errors.front().diagnostic.message;
  std::string out;
  describe(result.stream, map, out);
  return out;
}

// The input is a C string and ends at its first NUL; a case with a NUL inside needs a
// `std::string`, as in `ErrorCase`.
struct TokensCase {
  const char* input;
  const char* expected;
};

// Uses EXPECT, so one failing case does not hide those after it; the trace names the input that
// failed.
void expect_tokens(const std::vector<TokensCase>& cases) {
  for (const TokensCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(lexed(c.input), c.expected);
  }
}

// Normalizing changes the text but not the range. `e` with a combining acute is three bytes in the
// source and keeps `@0-3`, although the composed `é` has two. In the fourth case the dot below is
// sorted before the dot above and joins the `a`, leaving the dot above on its own. The ligature
// `ﬁ` stays, because NFC replaces canonical equivalents only.
TEST(SourceLexer, Identifiers) {
  expect_tokens({
      {"fn _x x1 _", "ident:fn@0-2 ident:_x@3-5 ident:x1@6-8 ident:_@9-10"},
      {"r#match r#fn r#x", "ident:r#match@0-7 ident:r#fn@8-12 ident:r#x@13-16"},
      {"é_ident über ﬁx", "ident:é_ident@0-8 ident:über@9-14 ident:ﬁx@15-19"},
      // Identifiers and lifetimes are kept in NFC: composed, reordered, Hangul
      // jamo joined, singletons replaced; literal suffixes stay as written.
      {"e\u0301 \u212B a\u0307\u0323 \u1100\u1161\u11A8 'e\u0301 r#e\u0301 1xe\u0301",
       "ident:\u00E9@0-3 ident:\u00C5@4-7 ident:\u1EA1\u0307@8-13 ident:\uAC01@14-23 "
       "punct:':joint@24-28 ident:\u00E9@24-28 ident:r#\u00E9@29-34 lit:1xe\u0301@35-40"},
      // Letters new in recent Unicode versions (Ol Onal, Beria Erfe).
      {"\U0001E5D0 \U00016EA0", "ident:\U0001E5D0@0-4 ident:\U00016EA0@5-9"},
      // The literal prefixes, as plain identifiers.
      {"b r br c cr", "ident:b@0-1 ident:r@2-3 ident:br@4-6 ident:c@7-8 ident:cr@9-11"},
  });
}

// Punctuation comes out one character per tree, and the spacing records what follows directly. In
// `a::b` the first colon is joint because another colon follows, the second alone because `b`
// does. `+-` is joint though it is no operator, while a space or a comment in between makes the
// `+` alone. A lifetime or doc comment also turns into trees that begin with a punct, yet the
// character before it stays alone.
TEST(SourceLexer, PunctuationSpacing) {
  expect_tokens({
      // Joint inside an operator and before adjacent punctuation, else Alone.
      {"a::b", "ident:a@0-1 punct:::joint@1-2 punct:::alone@2-3 ident:b@3-4"},
      {"x <<= 1", "ident:x@0-1 punct:<:joint@2-3 punct:<:joint@3-4 punct:=:alone@4-5 lit:1@6-7"},
      {"+-", "punct:+:joint@0-1 punct:-:alone@1-2"},
      {"+ -", "punct:+:alone@0-1 punct:-:alone@2-3"},
      {"+/**/-", "punct:+:alone@0-1 punct:-:alone@5-6"},
      {"&&=", "punct:&:joint@0-1 punct:&:joint@1-2 punct:=:alone@2-3"},
      // Not followed by punctuation: identifier, literal, lifetime, group, doc comment.
      {"!x", "punct:!:alone@0-1 ident:x@1-2"},
      {"-1", "punct:-:alone@0-1 lit:1@1-2"},
      {"&'a", "punct:&:alone@0-1 punct:':joint@1-3 ident:a@1-3"},
      {"#[a]", "punct:#:alone@0-1 [@1-4 ident:a@2-3 ]"},
      {"a.(b)", "ident:a@0-1 punct:.:alone@1-2 (@2-5 ident:b@3-4 )"},
      {"=/// d\n", "punct:=:alone@0-1 punct:#:alone@1-6 [@1-6 ident:doc@1-6 punct:=:alone@1-6 lit:\" d\"@1-6 ]"},
      {"$x @ ~ ? %= ^= |= *= /= >>= <- => ... ..= !=",
       "punct:$:alone@0-1 ident:x@1-2 punct:@:alone@3-4 punct:~:alone@5-6 punct:?:alone@7-8 "
       "punct:%:joint@9-10 punct:=:alone@10-11 punct:^:joint@12-13 punct:=:alone@13-14 "
       "punct:|:joint@15-16 punct:=:alone@16-17 punct:*:joint@18-19 punct:=:alone@19-20 "
       "punct:/:joint@21-22 punct:=:alone@22-23 punct:>:joint@24-25 punct:>:joint@25-26 punct:=:alone@26-27 "
       "punct:<:joint@28-29 punct:-:alone@29-30 punct:=:joint@31-32 punct:>:alone@32-33 "
       "punct:.:joint@34-35 punct:.:joint@35-36 punct:.:alone@36-37 "
       "punct:.:joint@38-39 punct:.:joint@39-40 punct:=:alone@40-41 punct:!:joint@42-43 punct:=:alone@43-44"},
  });
}

// A lifetime becomes two trees, a joint `'` and an identifier without the quote, and both carry
// the range of the whole token: `'a` gives `@0-2` twice. The closing quote is what tells `'a'`
// from `'a`, and letters right after it are a suffix, so `'a'x` is a single literal of four bytes.
TEST(SourceLexer, LifetimesAndChars) {
  expect_tokens({
      {"'a 'static '_", "punct:':joint@0-2 ident:a@0-2 punct:':joint@3-10 ident:static@3-10 punct:':joint@11-13 ident:_@11-13"},
      {"'r#a 'r#fn", "punct:':joint@0-4 ident:r#a@0-4 punct:':joint@5-10 ident:r#fn@5-10"},
      {"'a' 'é' '\\'' '\"' '\\\\' '\\n' '\\u{1F600}'",
       "lit:'a'@0-3 lit:'é'@4-8 lit:'\\''@9-13 lit:'\"'@14-17 lit:'\\\\'@18-22 lit:'\\n'@23-27 lit:'\\u{1F600}'@28-39"},
      {"'a'x b'x' b'\\xff' b'\\''", "lit:'a'x@0-4 lit:b'x'@5-9 lit:b'\\xff'@10-17 lit:b'\\''@18-23"},
  });
}

// Literals keep their spelling: underscores, leading zeros and unknown suffixes such as `1foo`
// pass through. An `e` after `0x` is a digit, so `0x1e5` is one integer. After `1.` an `e` begins
// an identifier, so `1.e5` is three trees, and `1.0.0` is the float `1.0`, a dot and `0`.
TEST(SourceLexer, Numbers) {
  expect_tokens({
      {"1 12u8 1foo 0x1F_u32 0o17 0b1010 1_000 0 00 1_",
       "lit:1@0-1 lit:12u8@2-6 lit:1foo@7-11 lit:0x1F_u32@12-20 lit:0o17@21-25 lit:0b1010@26-32 "
       "lit:1_000@33-38 lit:0@39-40 lit:00@41-43 lit:1_@44-46"},
      {"1.5 1.5e-3f64 1_0.2_5 1e10 1E+5 2.0f32 0.5 1e_5 0x1e5",
       "lit:1.5@0-3 lit:1.5e-3f64@4-13 lit:1_0.2_5@14-21 lit:1e10@22-26 lit:1E+5@27-31 lit:2.0f32@32-38 "
       "lit:0.5@39-42 lit:1e_5@43-47 lit:0x1e5@48-53"},
      // `1.` is a float unless `.` or an identifier follows.
      {"1. (1.)", "lit:1.@0-2 (@3-7 lit:1.@4-6 )"},
      {"1..2", "lit:1@0-1 punct:.:joint@1-2 punct:.:alone@2-3 lit:2@3-4"},
      {"1.foo 1.e5 1._x", "lit:1@0-1 punct:.:alone@1-2 ident:foo@2-5 lit:1@6-7 punct:.:alone@7-8 ident:e5@8-10 "
                          "lit:1@11-12 punct:.:alone@12-13 ident:_x@13-15"},
      {"1.0.0", "lit:1.0@0-3 punct:.:alone@3-4 lit:0@4-5"},
  });
}

// Escapes are checked but not decoded, so the literal's text is what the source wrote, with the
// backslash and line break of a continued line still in it. In a raw string the backslash has no
// meaning: `br"\"` ends at the quote after it.
TEST(SourceLexer, Strings) {
  expect_tokens({
      {R"("" "a\n\t\\\0\'\"\x7f\u{10FFFF}\u{1_F}" "é")",
       R"(lit:""@0-2 lit:"a\n\t\\\0\'\"\x7f\u{10FFFF}\u{1_F}"@3-39 lit:"é"@40-44)"},
      {"\"a\\\n   b\" \"s\"suf", "lit:\"a\\\n   b\"@0-9 lit:\"s\"suf@10-16"},
      {R"(b"\xff\0" c"\xff é \u{e9}" b"")", R"(lit:b"\xff\0"@0-9 lit:c"\xff é \u{e9}"@10-27 lit:b""@28-31)"},
      {R"##(r"a\q" r#"a"b"# r##"x"#"## br"\" cr#"é"# r"")##",
       R"##(lit:r"a\q"@0-6 lit:r#"a"b"#@7-15 lit:r##"x"#"##@16-26 lit:br"\"@27-32 lit:cr#"é"#@33-41 lit:r""@42-45)##"},
      // A raw string ends at the first quote followed by enough `#`.
      {R"(r#"a"## x)", R"(lit:r#"a"#@0-6 punct:#:alone@6-7 ident:x@8-9)"},
  });
  // Up to 255 `#` delimit a raw string.
  std::string hashes(255, '#');
  // One `r`, 255 `#`, three characters for `"x"` and 255 `#` make 514 bytes. This is the longest
  // delimiter accepted; one more `#` on each side gives the 516 bytes of the error case in
  // `SourceLexerErrors.Literals`.
  std::string raw = "r" + hashes + "\"x\"" + hashes;
  EXPECT_EQ(lexed(raw), "lit:" + raw + "@0-" + std::to_string(raw.size()));
}

TEST(SourceLexer, Comments) {
  expect_tokens({
      {"a // c\nb /* c /* nested */ c */ c", "ident:a@0-1 ident:b@7-8 ident:c@32-33"},
      // Not doc comments: four slashes, `/**/`, `/***`.
      {"//// c\n/**/ /*** c */ x", "ident:x@22-23"},
      {"/// a\n", "punct:#:alone@0-5 [@0-5 ident:doc@0-5 punct:=:alone@0-5 lit:\" a\"@0-5 ]"},
      {"//! a", "punct:#:alone@0-5 punct:!:alone@0-5 [@0-5 ident:doc@0-5 punct:=:alone@0-5 lit:\" a\"@0-5 ]"},
      {"/** b\n c */", "punct:#:alone@0-11 [@0-11 ident:doc@0-11 punct:=:alone@0-11 lit:\" b\\n c \"@0-11 ]"},
      {"/*! b */", "punct:#:alone@0-8 punct:!:alone@0-8 [@0-8 ident:doc@0-8 punct:=:alone@0-8 lit:\" b \"@0-8 ]"},
      {"/*!*/", "punct:#:alone@0-5 punct:!:alone@0-5 [@0-5 ident:doc@0-5 punct:=:alone@0-5 lit:\"\"@0-5 ]"},
      // The text is escaped like `char::escape_debug`: quotes, backslashes,
      // tabs, grapheme extenders, unprintable characters; é stays.
      {"///\t'\"\\ é a\u0301 \u200b \u00a0 \x7f",
       "punct:#:alone@0-23 [@0-23 ident:doc@0-23 punct:=:alone@0-23 "
       "lit:\"\\t\\'\\\"\\\\ é a\\u{301} \\u{200b} \\u{a0} \\u{7f}\"@0-23 ]"},
  });
}

// A group's range includes both delimiters: in `a(b)` the group is `@1-4` and its content `@2-3`.
// A closing delimiter is not punctuation, so the `+` in `(+)` is alone.
TEST(SourceLexer, Groups) {
  expect_tokens({
      {"a(b)c[d]{e}", "ident:a@0-1 (@1-4 ident:b@2-3 ) ident:c@4-5 [@5-8 ident:d@6-7 ] {@8-11 ident:e@9-10 }"},
      {"({[]}) ()", "(@0-6 {@1-5 [@2-4 ] } ) (@7-9 )"},
      {"(+)", "(@0-3 punct:+:alone@1-2 )"},
  });
}

// In the first case the string takes six bytes of source, `@3-9`, while its text has five, the CR
// being gone. The byte order mark yields no token but still counts, so `x` begins at 3. A shebang
// line is skipped the same way: `x` after `#!/bin/sh` is at 10. In `#!/// d` the doc comment ends
// the search for a `[`, so the line is taken as a shebang and only the group on the next line
// remains.
TEST(SourceLexer, LineEndingsAndPreamble) {
  expect_tokens({
      // Inside a token a CRLF reads as LF; ranges stay those of the text as given.
      {"x\r\n\"a\r\nb\" /// d\r\n r\"q\r\nw\"",
       "ident:x@0-1 lit:\"a\nb\"@3-9 punct:#:alone@10-15 [@10-15 ident:doc@10-15 punct:=:alone@10-15 "
       "lit:\" d\"@10-15 ] lit:r\"q\nw\"@18-25"},
      {"\"\\\r\n  x\"", "lit:\"\\\n  x\"@0-8"},
      {"\xEF\xBB\xBFx", "ident:x@3-4"},
      {"#!/bin/sh\nx", "ident:x@10-11"},
      {"#!", ""},
      // `#!` then `[` (past whitespace and comments) is an attribute, not a shebang.
      {"#! /* c */ [a]", "punct:#:joint@0-1 punct:!:alone@1-2 [@11-14 ident:a@12-13 ]"},
      {"#!/// d\n[a]", "[@8-11 ident:a@9-10 ]"},  // a doc comment is no comment here
      // Pattern_White_Space beyond ASCII.
      {"a\u0085b\u200Ec\u2028d", "ident:a@0-1 ident:b@3-4 ident:c@7-8 ident:d@11-12"},
  });
}

// The input is a `std::string` so that it can hold a NUL byte or be put together at run time, as
// the case with 256 `#` is.
struct ErrorCase {
  std::string input;
  std::string message;
  ByteRange range;
};

// The first error the compiler reports, and where.
void expect_errors(const std::vector<ErrorCase>& cases) {
  // Looks at the first error only, and an input may cause more; `SourceLexerRecovery` compares
  // whole lists.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.input);
    SourceMap map("test.rs", c.input);
    LexResult result = lex(map);
    // ASSERT leaves this function, because `front()` on an empty vector is undefined. An input
    // that gives no error therefore also ends the run of the cases after it, unlike a wrong
    // message or range.
    ASSERT_FALSE(result.errors.empty());
    const Diagnostic& first = result.errors.front().diagnostic;
    EXPECT_EQ(first.message, c.message);
    EXPECT_EQ(first.primary.range.begin, c.range.begin);
    EXPECT_EQ(first.primary.range.end, c.range.end);
  }
}

// A prefix error covers the prefix alone, not the `#` or quote after it: `foo"x"` gives 0 to 3. A
// run of the same stray character is one error, so `€€` covers two times three bytes, 2 to 8. An
// emoji error covers the whole identifier around it. Invalid UTF-8 is reported at the first byte
// of the bad sequence. The NUL case passes its length, since a plain literal would make an empty
// string.
TEST(SourceLexerErrors, IdentifiersAndLifetimes) {
  expect_errors({
      {"r#_", "`_` cannot be a raw identifier", {0, 3}},
      {"x r#crate", "`crate` cannot be a raw identifier", {2, 9}},
      {"r#self r#super r#Self", "`self` cannot be a raw identifier", {0, 6}},
      {"'r#_", "`_` cannot be a raw lifetime", {0, 4}},
      {"'r#Self", "`Self` cannot be a raw lifetime", {0, 7}},
      {"foo#", "prefix `foo` is unknown", {0, 3}},
      {"foo\"x\"", "prefix `foo` is unknown", {0, 3}},
      {"c'x'", "prefix `c` is unknown", {0, 1}},
      {"br'x'", "prefix `br` is unknown", {0, 2}},
      {"b#", "prefix `b` is unknown", {0, 1}},
      {"'ab#", "prefix `'ab` is unknown", {0, 3}},
      {"'1a", "lifetimes cannot start with a number", {0, 3}},
      {"`", "unknown start of token: `", {0, 1}},
      {"\\", "unknown start of token: \\", {0, 1}},
      {"a €€ €", "unknown start of token: \\u{20ac}", {2, 8}},
      {"\u00a0", "unknown start of token: \\u{a0}", {0, 2}},
      {std::string("\0", 1), "unknown start of token: \\u{0}", {0, 1}},
      {"😀", "identifiers cannot contain emoji: `😀`", {0, 4}},
      {"a😀b ", "identifiers cannot contain emoji: `a😀b`", {0, 6}},
      {"\xff", "stream did not contain valid UTF-8", {0, 1}},
      {"ab\xed\xa0\x80", "stream did not contain valid UTF-8", {2, 3}},
      {"\xc0\x80", "stream did not contain valid UTF-8", {0, 1}},
  });
}

// An invalid digit is reported alone: in `0b102` the `2` is byte 4. Errors about the number as a
// whole cover it from its start. The suffix is left out for unsupported floats, so `0b1e5u8` ends
// at 5, but with a missing exponent the letters count in, as `1else` shows.
TEST(SourceLexerErrors, Numbers) {
  expect_errors({
      {"0b102", "invalid digit for a base 2 literal", {4, 5}},
      {"0o78", "invalid digit for a base 8 literal", {3, 4}},
      {"0x", "no valid digits found for number", {0, 2}},
      {"0b_ ", "no valid digits found for number", {0, 3}},
      {"0xg", "no valid digits found for number", {0, 2}},  // the suffix is left out
      {"1e", "expected at least one digit in exponent", {0, 2}},
      {"1.0e+", "expected at least one digit in exponent", {0, 5}},
      {"1else", "expected at least one digit in exponent", {0, 5}},
      {"1efoo", "expected at least one digit in exponent", {0, 5}},
      {"0x1.5f", "hexadecimal float literal is not supported", {0, 5}},
      {"0b1e5u8", "binary float literal is not supported", {0, 5}},
      {"0o7.0", "octal float literal is not supported", {0, 5}},
  });
}

TEST(SourceLexerErrors, Escapes) {
  expect_errors({
      {R"("\q")", "unknown character escape: `q`", {2, 3}},
      {R"('\q')", "unknown character escape: `q`", {2, 3}},
      {"'\\\n'", "unknown character escape: `\\n`", {2, 3}},
      {R"("\x80")", "out of range hex escape", {1, 5}},
      {R"('\x80')", "out of range hex escape", {1, 5}},
      {R"("\x8")", "numeric character escape is too short", {1, 4}},
      {R"(b'\x8')", "numeric character escape is too short", {2, 5}},
      {R"("\xg0")", "invalid character in numeric character escape: `g`", {3, 4}},
      {R"(b"\xZZ")", "invalid character in numeric character escape: `Z`", {4, 5}},
      {R"("\u{110000}")", "invalid unicode character escape", {1, 11}},
      {R"("\u{d800}")", "invalid unicode character escape", {1, 9}},
      {R"(b"\u{41}")", "unicode escape in byte string", {2, 8}},
      {R"(b'\u{41}')", "unicode escape in byte string", {2, 8}},
      {R"("\u{}")", "empty unicode escape", {1, 5}},
      {R"("\u{1234567}")", "overlong unicode escape", {1, 12}},
      {R"("\u{_1}")", "invalid start of unicode escape: `_`", {4, 5}},
      {R"("\u{12")", "unterminated unicode escape", {1, 6}},
      {R"("\u{12 3}")", "invalid character in unicode escape: ` `", {6, 7}},
      {R"("\u12")", "incorrect unicode escape sequence", {1, 4}},
      {R"(c"\0")", "null characters in C string literals are not supported", {2, 4}},
      {R"(c"\x00")", "null characters in C string literals are not supported", {2, 6}},
      {R"(c"\u{0}")", "null characters in C string literals are not supported", {2, 7}},
      {"b\"é\"", "non-ASCII character in byte string literal", {2, 4}},
      {"b'é'", "non-ASCII character in byte literal", {2, 4}},
      {"br\"é\"", "non-ASCII character in raw byte string literal", {3, 5}},
      {"\"a\rb\"", "bare CR not allowed in string, use `\\r` instead", {2, 3}},
      {"r\"a\rb\"", "bare CR not allowed in raw string", {3, 4}},
      {"/// a\rb", "bare CR not allowed in doc-comment", {5, 6}},
      {"/** a\rb */", "bare CR not allowed in block doc-comment", {5, 6}},
  });
}

TEST(SourceLexerErrors, Literals) {
  expect_errors({
      {"''", "empty character literal", {1, 1}},
      {"b''", "empty character literal", {2, 2}},
      {"'ab'", "character literal may only contain one codepoint", {0, 4}},
      {"'r#a'", "character literal may only contain one codepoint", {0, 5}},
      {"b'ab'", "character literal may only contain one codepoint", {0, 5}},
      {R"('\u{41}\u{42}')", "character literal may only contain one codepoint", {0, 14}},
      {"'\t'", "character constant must be escaped: `\\t`", {1, 2}},
      {"'\r'", "character constant must be escaped: `\\r`", {1, 2}},
      {"'''", "character constant must be escaped: `'`", {1, 2}},
      {"b'''", "byte constant must be escaped: `'`", {2, 3}},
      {"b'\n'", "byte constant must be escaped: `\\n`", {2, 3}},
      {"b'\r'", "character constant must be escaped: `\\r`", {2, 3}},
      {"\"abc", "unterminated double quote string", {0, 4}},
      {"x \"a\\\"", "unterminated double quote string", {2, 6}},
      {"b\"abc", "unterminated double quote byte string", {1, 5}},
      {"c\"abc", "unterminated C string", {1, 5}},
      {"'\\n\n}", "unterminated character literal", {0, 3}},
      {"'\\'\n", "unterminated character literal", {0, 3}},
      {"b'a\n", "unterminated byte constant", {1, 3}},
      {"r#\"abc\"", "unterminated raw string", {0, 0}},
      {"x br##\"a\"#", "unterminated raw string", {2, 2}},
      {"r#1", "found invalid character; only `#` is allowed in raw string delimitation: 1", {0, 3}},
      {"br#$", "found invalid character; only `#` is allowed in raw string delimitation: $", {0, 4}},
      {"r#\n", "found invalid character; only `#` is allowed in raw string delimitation: \\n", {0, 3}},
      {"r" + std::string(256, '#') + "\"x\"" + std::string(256, '#'),
       "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256",
       {0, 516}},
      {"\"s\"_", "underscore literal suffix is not allowed", {3, 4}},
      {"x b'x'_", "underscore literal suffix is not allowed", {6, 7}},
      {"r\"x\"_", "underscore literal suffix is not allowed", {4, 5}},
      {"/* abc", "unterminated block comment", {0, 6}},
      {"/* /* */", "unterminated block comment", {0, 8}},
      {"/** abc", "unterminated block doc-comment", {0, 7}},
  });
}

// An unclosed delimiter is reported at the end of the text with an empty range, so `(()` gives 3
// to 3. This is why the bad escape comes first in `( "\q"`: it is met before the end is. In `)
// "\q"` the closer comes first, and the string after it is never reached.
TEST(SourceLexerErrors, Delimiters) {
  expect_errors({
      {"(", "this file contains an unclosed delimiter", {1, 1}},
      {"(()", "this file contains an unclosed delimiter", {3, 3}},
      {")", "unexpected closing delimiter: `)`", {0, 1}},
      {"fn f(){}\n}", "unexpected closing delimiter: `}`", {9, 10}},
      // Reported at the group left open, the first of the two.
      {"(]", "mismatched closing delimiter: `]`", {0, 1}},
      {"{ [ }", "mismatched closing delimiter: `}`", {2, 3}},
      // `]` closed `(`; `)` closes nothing, and is reported with it.
      {"(a]b)", "unexpected closing delimiter: `)`", {4, 5}},
      // The first error in source order wins.
      {"( \"\\q\"", "unknown character escape: `q`", {4, 5}},
      {") \"\\q\"", "unexpected closing delimiter: `)`", {0, 1}},
  });
}

// `stage:message@begin-end` per error, in the order the compiler reports them.
std::string errors_of(const LexResult& result) {
  // Indexed by the stage's integer value, so the names have to follow the enum's order. The stage
  // decides the place in the list before the position does: one recovery case has the escape at
  // 12, then the identifier at 4, then the lifetime at 0.
  static constexpr const char* stages[] = {"lexing", "fatal", "after", "last"};
  std::string out;
  for (const LexError& error : result.errors) {
    // No errors give an empty string; otherwise they are joined by ` | ` in the order of
    // `result.errors`. Nothing is sorted here, so a change in the order of reports fails the
    // tests.
    const Diagnostic& d = error.diagnostic;
    if (!out.empty()) out += " | ";
    out += std::string(stages[static_cast<int>(error.stage)]) + ":" + d.message + "@" +
           std::to_string(d.primary.range.begin) + "-" + std::to_string(d.primary.range.end);
  }
  return out;
}

// After an error the lexer goes on as the compiler does, with the token the
// compiler makes, and reports every error; it stops where the compiler stops.
TEST(SourceLexerRecovery, TokensAndErrors) {
  // Holds the expected tokens next to the expected errors: a wrong recovery can report the right
  // errors and still hand on the wrong trees.
  struct Case {
    std::string input;
    const char* tokens;
    const char* errors;
  };
  const Case cases[] = {
      // A literal with errors stays a literal, each error reported, each
      // escape read on from where the one before it stopped.
      {R"("\q" x)", "lit:\"\\q\"@0-4 ident:x@5-6", "lexing:unknown character escape: `q`@2-3"},
      {R"("\q\xZZ\u{1g}")", "lit:\"\\q\\xZZ\\u{1g}\"@0-14",
       "lexing:unknown character escape: `q`@2-3 | "
       "lexing:invalid character in numeric character escape: `Z`@5-6 | "
       "lexing:invalid character in unicode escape: `g`@11-12"},
      {"'ab' b'\\q'", "lit:'ab'@0-4 lit:b'\\q'@5-10",
       "lexing:character literal may only contain one codepoint@0-4 | lexing:unknown byte escape: `q`@8-9"},
      {"\"a\rb\" br\"\xC3\xA9\"", "lit:\"a\rb\"@0-5 lit:br\"\xC3\xA9\"@6-12",
       "lexing:bare CR not allowed in string, use `\\r` instead@2-3 | "
       "lexing:non-ASCII character in raw byte string literal@9-11"},
      {"0x 0b1032 1e 0x1.5e", "lit:0x@0-2 lit:0b1032@3-9 lit:1e@10-12 lit:0x1.5e@13-19",
       "lexing:no valid digits found for number@0-2 | lexing:invalid digit for a base 2 literal@7-8 | "
       "lexing:invalid digit for a base 2 literal@8-9 | lexing:expected at least one digit in exponent@10-12 | "
       "lexing:expected at least one digit in exponent@13-19 | lexing:hexadecimal float literal is not supported@13-19"},
      // A `_` suffix is no part of the literal, which keeps its range.
      {"\"a\"_ 1", "lit:\"a\"@0-4 lit:1@5-6", "lexing:underscore literal suffix is not allowed@3-4"},
      // A character that starts no token is skipped, as whitespace.
      {"a\xC2\xA7\xC2\xA7+", "ident:a@0-1 punct:+:alone@5-6", "lexing:unknown start of token: \\u{a7}@1-5"},
      {"a \xC2\xA0 b \xC2\xA0 c", "ident:a@0-1 ident:b@5-6 ident:c@10-11", "lexing:unknown start of token: \\u{a0}@2-4"},
      // An unknown prefix is an identifier, and what follows it is lexed apart.
      {"foo\"x\" 'a#", "ident:foo@0-3 lit:\"x\"@3-6 punct:':joint@7-9 ident:a@7-9 punct:#:alone@9-10",
       "lexing:prefix `foo` is unknown@0-3 | lexing:prefix `'a` is unknown@7-9"},
      {"r#crate 'r#_", "ident:r#crate@0-7 punct:':joint@8-12 ident:r#_@8-12",
       "lexing:`crate` cannot be a raw identifier@0-7 | lexing:`_` cannot be a raw lifetime@8-12"},
      // Reported after expansion: an identifier with emoji once, at each of
      // its occurrences; after everything, a lifetime that starts with a digit.
      {"'1a a\xF0\x9F\xA6\x80 \"\\q\" a\xF0\x9F\xA6\x80",
       "punct:':joint@0-3 ident:1a@0-3 ident:a\xF0\x9F\xA6\x80@4-9 lit:\"\\q\"@10-14 ident:a\xF0\x9F\xA6\x80@15-20",
       "lexing:unknown character escape: `q`@12-13 | after:identifiers cannot contain emoji: `a\xF0\x9F\xA6\x80`@4-9 | "
       "last:lifetimes cannot start with a number@0-3"},
      {"/// a\rb\rc\n", "punct:#:alone@0-9 [@0-9 ident:doc@0-9 punct:=:alone@0-9 lit:\" a\\rb\\rc\"@0-9 ]",
       "lexing:bare CR not allowed in doc-comment@5-6 | lexing:bare CR not allowed in doc-comment@7-8"},
      // The compiler stops at an unterminated literal or comment: the tokens
      // before it are kept; a lifetime starting with a digit is still reported.
      {"'1a \"\\q\" x \"open", "punct:':joint@0-3 ident:1a@0-3 lit:\"\\q\"@4-8 ident:x@9-10",
       "lexing:unknown character escape: `q`@6-7 | fatal:unterminated double quote string@11-16 | "
       "last:lifetimes cannot start with a number@0-3"},
      {"a\xF0\x9F\xA6\x80 /* open", "ident:a\xF0\x9F\xA6\x80@0-5", "fatal:unterminated block comment@6-13"},
      // Delimiters: a closer of another kind closes the group and is
      // reported when the file is lexed; one with no group open stops it,
      // before the tokens after it are lexed.
      {"(a] \"\\q\"", "(@0-3 ident:a@1-2 ) lit:\"\\q\"@4-8",
       "lexing:unknown character escape: `q`@6-7 | fatal:mismatched closing delimiter: `]`@0-1"},
      {"{ ( } x", "{@0-5 (@2-5 ) } ident:x@6-7", "fatal:mismatched closing delimiter: `}`@2-3"},
      {"a } \"\\q\" '1a", "ident:a@0-1", "fatal:unexpected closing delimiter: `}`@2-3"},
      // At the end with a group open: no identifier is reported after it.
      {"( \xF0\x9F\xA6\x80", "", "fatal:this file contains an unclosed delimiter@6-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SourceMap map("test.rs", c.input);
    // Calls `lex` directly because `lexed` would return the message in place of the tokens.
    const LexResult result = lex(map);
    std::string tokens;
    describe(result.stream, map, tokens);
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_EQ(errors_of(result), c.errors);
  }
}

// Recursion here would need 100000 stack frames. The test covers lexing to trees, lexing to
// printer tokens and the error at the end of the text, and also the freeing of the trees when
// `result` goes out of scope.
TEST(SourceLexer, DeepNestingNeitherRecursesNorCrashes) {
  constexpr int depth = 100000;
  std::string text = std::string(depth, '(') + "x" + std::string(depth, ')');
  SourceMap map("deep.rs", text);
  LexResult result = lex(map);
  // Stops the test here on an error, since the walk below relies on a complete tree.
  ASSERT_TRUE(result.errors.empty());
  int levels = 0;
  const TokenStream* stream = &result.stream;
  // The size is checked before the first tree is read, so an empty group ends the walk instead of
  // reading past it. It should end at `x`, a single tree that is no group.
  while (stream->size() == 1 && stream->trees()[0].as_group() != nullptr) {
    const Group& group = *stream->trees()[0].as_group();
    std::optional<ByteRange> range = map.range(group.span());
    ASSERT_TRUE(range.has_value());
    // Each level moves both ends in by one. The text has 200001 bytes, so level 0 is 0 to 200001
    // and the innermost group, level 99999, is 99999 to 100002, the three bytes of `(x)`. ASSERT
    // keeps a wrong range from being reported once per level.
    ASSERT_EQ(range->begin, static_cast<std::uint32_t>(levels));
    ASSERT_EQ(range->end, text.size() - levels);
    // Points into the trees that `result` holds, without copying them, so `result` has to outlive
    // the walk.
    stream = &group.stream();
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  // The outermost pair is the group asked for and is not among its own tokens. That leaves 99999
  // opening tokens, `x` and 99999 closing ones, 199999 in all.
  EXPECT_EQ(lex_print_tokens(text, {0, static_cast<std::uint32_t>(text.size())}).size(), 2u * (depth - 1) + 1);

  // All 100000 groups are open at the end, yet there is one error, not one per group. The count is
  // asserted first so that `front()` has something to return.
  SourceMap unclosed("deep.rs", std::string(depth, '['));
  LexResult error = lex(unclosed);
  ASSERT_EQ(error.errors.size(), 1u);
  EXPECT_EQ(error.errors.front().diagnostic.message, "this file contains an unclosed delimiter");
}

// `kind:text:spacing` per printer token; Open and Close show their delimiter.
std::string print_tokens_text(std::string_view text) {
  // The range is that of a group with its delimiters. The text therefore has to be a single group,
  // and its outer pair does not appear in the result.
  std::vector<PrintToken> tokens = lex_print_tokens(text, {0, static_cast<std::uint32_t>(text.size())});
  // The tables are indexed by the token's kind, spacing and delimiter, so a value added or moved
  // in one of those enums needs the same change here.
  static constexpr const char* kinds[] = {"ident", "lifetime", "lit", "punct", "linedoc", "blockdoc", "open", "close"};
  // As the cases below show, joint means punctuation follows directly, hidden that something else
  // does, and alone that there is a space or comment in between or the group ends.
  static constexpr const char* spacings[] = {"alone", "joint", "hidden"};
  static constexpr const char* open[] = {"(", "{", "[", ""};
  static constexpr const char* close[] = {")", "}", "]", ""};
  std::string out;
  for (const PrintToken& token : tokens) {
    if (!out.empty()) out += ' ';
    auto d = static_cast<int>(token.delimiter);
    // Opening and closing tokens are shown by their delimiter, the others by their text. A group
    // without delimiters shows as nothing between the colons.
    std::string shown = token.kind == PrintToken::Kind::Open    ? open[d]
                        : token.kind == PrintToken::Kind::Close ? close[d]
                                                                : token.text;
    out += std::string(kinds[static_cast<int>(token.kind)]) + ":" + shown + ":" +
           spacings[static_cast<int>(token.spacing)];
  }
  return out;
}

// Printer tokens are coarser than trees: `<<=` and `::` are one token each, a lifetime keeps its
// quote, and a doc comment stays a comment instead of turning into an attribute. In `{x.y(z)!}`
// the `z` is hidden because the inner `)` follows directly, while the `!` before the outer brace
// is alone, being the last token of the group. In the last check, bytes 5 to 8 of `f(a) (b)` are
// `(b)`, which leaves the one token `b`.
TEST(SourceLexer, LexPrintTokensOfGroup) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // CRLF and NFC are handled as they are for trees: the string over two lines comes out with a
  // plain LF, and `e` with a combining acute as `é`.
  const Case cases[] = {
      {"(a::b <<= 'a)", "ident:a:joint punct::::hidden ident:b:alone punct:<<=:alone lifetime:'a:alone"},
      {"{x.y(z)!}", "ident:x:joint punct:.:hidden ident:y:hidden open:(:hidden ident:z:hidden close:):joint "
                    "punct:!:alone"},
      {"[/// d\r\n x /** e */y]", "linedoc:/// d:alone ident:x:alone blockdoc:/** e */:hidden ident:y:alone"},
      {"(1.. 'r#a, \"s\"x/* c */;)", "lit:1:joint punct:..:alone lifetime:'r#a:joint punct:,:alone "
                                     "lit:\"s\"x:alone punct:;:alone"},
      {"(a\r\n\"b\r\nc\"+)", "ident:a:alone lit:\"b\nc\":joint punct:+:alone"},
      {"(e\u0301 'e\u0301)", "ident:\u00E9:alone lifetime:'\u00E9:alone"},
      {"()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(print_tokens_text(c.input), c.expected);
  }
  // A group inside a larger text: only the tokens strictly inside it.
  EXPECT_EQ(lex_print_tokens("f(a) (b)", {5, 8}).size(), 1u);
}

// Lines and columns count from 1, and columns count characters where offsets count bytes.
TEST(SourceMap, PositionsAndLines) {
  // By bytes: `ab` is 0 to 2, the CRLF 2 to 4, `é` 4 to 6, the space 6, `x` 7, the two line breaks
  // 8 and 9, and `last` 10 to 14.
  SourceMap map("m.rs", "ab\r\né x\n\nlast");
  EXPECT_EQ(map.line_column(0), (LineColumn{1, 1}));
  EXPECT_EQ(map.line_column(4), (LineColumn{2, 1}));
  EXPECT_EQ(map.line_column(7), (LineColumn{2, 3}));  // é is one character of two bytes
  // Byte 9 is the line break of the empty third line, and belongs to the line it ends.
  EXPECT_EQ(map.line_column(9), (LineColumn{3, 1}));
  EXPECT_EQ(map.line_column(14), (LineColumn{4, 5}));  // the end of the text
  // The text of a line comes without its ending, whether that is CRLF, as here, or LF.
  EXPECT_EQ(map.line_text(1), "ab");
  EXPECT_EQ(map.line_text(2), "é x");
  EXPECT_EQ(map.line_text(3), "");
  EXPECT_EQ(map.line_text(4), "last");
  EXPECT_EQ(map.line_text(5), "");

  // A span is a handle that the map turns back into the bytes it was made from.
  Span span = map.make_span({3, 5});
  ASSERT_TRUE(map.range(span).has_value());
  EXPECT_EQ(*map.range(span), (ByteRange{3, 5}));
  // The call site and mixed site spans stand for no place in the text, so a caller has to be ready
  // for a span without a range.
  EXPECT_FALSE(map.range(Span::call_site()).has_value());
  EXPECT_FALSE(map.range(Span::mixed_site()).has_value());
  // Only one span was made from this map, so index 7 was never handed out; the lookup gives no
  // range rather than reading out of bounds.
  EXPECT_FALSE(map.range(Span::from_index(7)).has_value());
}

}  // namespace
}  // namespace source
