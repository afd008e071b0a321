// zendal-expand's diagnostics laid out as the compiler lays them out. Each
// expected text is the compiler's own (rustc 1.95): the lint that flags
// bidirectional-text controls in a literal reports the literal, labelled, with
// a labelled secondary range at each control, which covers the layouts of
// labels under and beside carets, inside single-line and multiline ranges;
// E0308 puts two labels side by side. The cases have the compiler's notes
// left out: everything up to them is the compiler's, byte for byte. The
// unlabelled primary ranges of the macros' own errors, which zendal-expand
// draws by the same rules, are compared with the compiler's in the compiler
// tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source/lexer.hpp"
#include "tools/diagnostic.hpp"

namespace zendal_macros::tools {
namespace {

constexpr std::string_view bidi = "\u202a";
constexpr std::string_view bidi_literal = "unicode codepoint changing visible direction of text present in literal";
constexpr std::string_view one_control = "this literal contains an invisible unicode text flow control codepoint";
constexpr std::string_view control_label = "'\\u{202a}'";

// The range of the `occurrence`-th `needle` in `text`.
ByteRange find(std::string_view text, std::string_view needle, int occurrence = 1) {
  std::size_t at = std::string_view::npos;
  for (int i = 0; i < occurrence; ++i) at = text.find(needle, at + 1);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + needle.size())};
}

// The literal that starts at the first `"` of `text`.
ByteRange literal(std::string_view text) {
  const std::size_t open = text.find('"');
  return {static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(text.find('"', open + 1) + 1)};
}

struct LayoutCase {
  std::string source;
  std::vector<int> controls;  // which bidirectional-text controls are labelled
  std::string_view primary_label;
  std::string_view expected;
};

// `let _ = ` and the literal, on line `line` of a file.
std::string source_at(int line, std::string_view text) { return std::string(line - 1, '\n') + std::string(text); }

TEST(Diagnostic, LaysLabelsOutAsTheCompilerDoes) {
  const std::string b(bidi);
  const LayoutCase cases[] = {
      {source_at(2, "    let _ = \"[yea" + b + "r\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:2:13\n"
       "  |\n"
       "2 |     let _ = \"[yea\xEF\xBF\xBDr\";\n"
       "  |             ^^^^^-^^\n"
       "  |             |    |\n"
       "  |             |    '\\u{202a}'\n"
       "  |             this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      // Beside the carets when there is room, stacked when labels would meet.
      {source_at(6, "    let _ = \"x" + b + "y" + b + "z\";\n"), {1, 2},
       "this literal contains invisible unicode text flow control codepoints",
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:6:13\n"
       "  |\n"
       "6 |     let _ = \"x\xEF\xBF\xBDy\xEF\xBF\xBDz\";\n"
       "  |             ^^-^-^^\n"
       "  |             | | |\n"
       "  |             | | '\\u{202a}'\n"
       "  |             | '\\u{202a}'\n"
       "  |             this literal contains invisible unicode text flow control codepoints\n"
       "\n"},
      // Columns by display width: wide characters take two, a tab four.
      {source_at(7, "    let _ = \"\xE6\x97\xA5\xE6\x9C\xAC" + b + "x\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:7:13\n"
       "  |\n"
       "7 |     let _ = \"\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBF\xBDx\";\n"
       "  |             ^^^^^-^^\n"
       "  |             |    |\n"
       "  |             |    '\\u{202a}'\n"
       "  |             this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      {source_at(8, "    let _ = \"\t" + b + "\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:8:13\n"
       "  |\n"
       "8 |     let _ = \"    \xEF\xBF\xBD\";\n"
       "  |             ^^^^^-^\n"
       "  |             |    |\n"
       "  |             |    '\\u{202a}'\n"
       "  |             this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      // A label on the first line of a multiline range pushes its start down.
      {source_at(3, "    let _ = \"[yea" + b + "\n  ]\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:3:13\n"
       "  |\n"
       "3 |       let _ = \"[yea\xEF\xBF\xBD\n"
       "  |               ^    - '\\u{202a}'\n"
       "  |  _____________|\n"
       "  | |\n"
       "4 | |   ]\";\n"
       "  | |____^ this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      {source_at(10, "    let _ =\n        \"[ab" + b + "\n  ]\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       "  --> src/main.rs:11:9\n"
       "   |\n"
       "11 |           \"[ab\xEF\xBF\xBD\n"
       "   |           ^   - '\\u{202a}'\n"
       "   |  _________|\n"
       "   | |\n"
       "12 | |   ]\";\n"
       "   | |____^ this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      // On its last line, below the horizontal line.
      {source_at(5, "    let _ = \"[yea\n\t\t ] [" + b + "x]\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:5:13\n"
       "  |\n"
       "5 |       let _ = \"[yea\n"
       "  |  _____________^\n"
       "6 | |          ] [\xEF\xBF\xBDx]\";\n"
       "  | |_____________-__^ this literal contains an invisible unicode text flow control codepoint\n"
       "  |               |\n"
       "  |               '\\u{202a}'\n"
       "\n"},
      // On a line between, beside its carets; at column 0, below them.
      {source_at(7, "    let _ = \"a\n b" + b + "c\n d\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:7:13\n"
       "  |\n"
       "7 |       let _ = \"a\n"
       "  |  _____________^\n"
       "8 | |  b\xEF\xBF\xBD" "c\n"
       "  | |   - '\\u{202a}'\n"
       "9 | |  d\";\n"
       "  | |___^ this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      {source_at(2, "    let _ = \"a\n" + b + "b\nc\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       " --> src/main.rs:2:13\n"
       "  |\n"
       "2 |       let _ = \"a\n"
       "  |  _____________^\n"
       "3 | | \xEF\xBF\xBD" "b\n"
       "  | | -\n"
       "  | | |\n"
       "  | | '\\u{202a}'\n"
       "4 | | c\";\n"
       "  | |__^ this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
      // Lines far from any label are left out.
      {source_at(13, "    let _ = \"a\n1\n2\n3\n4 " + b + "\n5\n6\n7\n8\n9\";\n"), {1}, one_control,
       "error: unicode codepoint changing visible direction of text present in literal\n"
       "  --> src/main.rs:13:13\n"
       "   |\n"
       "13 |       let _ = \"a\n"
       "   |  _____________^\n"
       "14 | | 1\n"
       "15 | | 2\n"
       "16 | | 3\n"
       "17 | | 4 \xEF\xBF\xBD\n"
       "   | |   - '\\u{202a}'\n"
       "...  |\n"
       "21 | | 8\n"
       "22 | | 9\";\n"
       "   | |__^ this literal contains an invisible unicode text flow control codepoint\n"
       "\n"},
  };
  for (const LayoutCase& c : cases) {
    const source::SourceMap map("src/main.rs", c.source);
    Diagnostic diagnostic{std::string(bidi_literal), {literal(c.source), std::string(c.primary_label)}, {}, {}};
    for (int control : c.controls) diagnostic.labels.push_back({find(c.source, bidi, control), std::string(control_label)});
    EXPECT_EQ(render(diagnostic, map, false), c.expected) << c.source;
  }
}

TEST(Diagnostic, LabelsSideBySideAndChildren) {
  const std::string source = "fn main() {\n    let x: u32 = \"a\";\n}\n";
  const source::SourceMap map("src/main.rs", source);
  const Diagnostic diagnostic{"mismatched types",
                              {find(source, "\"a\""), "expected `u32`, found `&str`"},
                              {{find(source, "u32"), "expected due to this"}},
                              {{"note", "the first"}, {"help", "the second"}}};
  EXPECT_EQ(render(diagnostic, map, false),
            "error: mismatched types\n"
            " --> src/main.rs:2:18\n"
            "  |\n"
            "2 |     let x: u32 = \"a\";\n"
            "  |            ---   ^^^ expected `u32`, found `&str`\n"
            "  |            |\n"
            "  |            expected due to this\n"
            "  |\n"
            "  = note: the first\n"
            "  = help: the second\n"
            "\n");
}

// The compiler's colours: the level and message bold (the level in red), the
// gutter blue, primary ranges and labels red, secondary ones blue, each run
// of a style reset after it.
TEST(Diagnostic, ColoursAsTheCompilerDoes) {
  const std::string source = std::string(6, '\n') + "    let _ = \"" + std::string(bidi) + "\";\n";
  const source::SourceMap map("src/main.rs", source);
  const Diagnostic diagnostic{std::string(bidi_literal),
                              {literal(source), std::string(one_control)},
                              {{find(source, bidi), std::string(control_label)}},
                              {{"note", "`#[deny(text_direction_codepoint_in_literal)]` on by default"},
                               {"help", "if their presence wasn't intentional, you can remove them"}}};
  EXPECT_EQ(render(diagnostic, map, true),
            "\x1b[1m\x1b[91merror\x1b[0m\x1b[1m: unicode codepoint changing visible direction of text present in "
            "literal\x1b[0m\n"
            " \x1b[1m\x1b[94m--> \x1b[0msrc/main.rs:7:13\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "\x1b[1m\x1b[94m7\x1b[0m \x1b[1m\x1b[94m|\x1b[0m     let _ = \"\xEF\xBF\xBD\";\n"
            "  \x1b[1m\x1b[94m|\x1b[0m             \x1b[1m\x1b[91m^\x1b[0m\x1b[1m\x1b[94m-\x1b[0m\x1b[1m\x1b[91m^\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m             \x1b[1m\x1b[91m|\x1b[0m\x1b[1m\x1b[94m|\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m             \x1b[1m\x1b[91m|\x1b[0m\x1b[1m\x1b[94m'\\u{202a}'\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m             \x1b[1m\x1b[91mthis literal contains an invisible unicode text "
            "flow control codepoint\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mnote\x1b[0m: `#[deny(text_direction_codepoint_in_literal)]` on by "
            "default\n"
            "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mhelp\x1b[0m: if their presence wasn't intentional, you can remove them\n"
            "\n");
}

// A label that ends at the start of a line cut on the left (its other
// range lies far to the right) is drawn at the cut, not before the line's
// start: no position underflows.
TEST(Diagnostic, LabelsLeftOfACutLineStayOnIt) {
  const std::string far(180, ' ');
  const std::pair<std::string, std::string_view> cases[] = {
      {"fn main() {\n" + far + "let x: u32 = \"a\";\n}\n", "\"a\""},  // the far range on the middle line
      {"a\nb\n" + far + "c\n", "c"},                                    // on the last line
  };
  for (const auto& [source, needle] : cases) {
    const source::SourceMap map("src/main.rs", source);
    const ByteRange far_range = find(source, needle);
    const auto line_start = static_cast<std::uint32_t>(source.rfind('\n', far_range.begin) + 1);
    for (const ByteRange label : {ByteRange{line_start, line_start}, ByteRange{0, line_start}}) {
      const Diagnostic diagnostic{"an error", {far_range, "here"}, {{label, "from here"}}, {}};
      for (std::size_t width : {0, 60, 100}) {
        const std::string text = render(diagnostic, map, false, width);
        EXPECT_NE(text.find("from here"), std::string::npos) << text;
      }
    }
  }
}

// A message, a label or a child over several lines, as the compiler prints
// them (rustc 1.95, a trait's `on_unimplemented` texts): the message's later
// lines indented to its first, each styled apart, its tabs and control
// characters drawn as in source lines and a line break at its end kept as
// an empty line; a label's line break written as it is; a child's later
// lines indented to its text, as written.
TEST(Diagnostic, MessagesOverSeveralLines) {
  const std::string source = std::string(3, '\n') + "fn f() { g(1u8); }\n";
  const source::SourceMap map("m.rs", source);
  const auto diagnostic = [&](std::string message, std::string label, std::string note) {
    Diagnostic d{std::move(message),
                 {find(source, "1u8"), std::move(label)},
                 {{find(source, "g"), "required by a bound introduced by this call"}},
                 {{"help", "the trait `T` is not implemented for `u8`"}, {"note", std::move(note)}}};
    d.code = "E0277";
    return d;
  };
  const Diagnostic lines = diagnostic("first line\nsecond line\n  third", "label one\nlabel two", "note one\nnote two");
  EXPECT_EQ(render(lines, map, false),
            "error[E0277]: first line\n"
            "              second line\n"
            "                third\n"
            " --> m.rs:4:12\n"
            "  |\n"
            "4 | fn f() { g(1u8); }\n"
            "  |          - ^^^ label one\n"
            "label two\n"
            "  |          |\n"
            "  |          required by a bound introduced by this call\n"
            "  |\n"
            "  = help: the trait `T` is not implemented for `u8`\n"
            "  = note: note one\n"
            "          note two\n"
            "\n");
  EXPECT_EQ(render(lines, map, true),
            "\x1b[1m\x1b[91merror[E0277]\x1b[0m\x1b[1m: first line\x1b[0m\n"
            "              \x1b[1msecond line\x1b[0m\n"
            "              \x1b[1m  third\x1b[0m\n"
            " \x1b[1m\x1b[94m--> \x1b[0mm.rs:4:12\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "\x1b[1m\x1b[94m4\x1b[0m \x1b[1m\x1b[94m|\x1b[0m fn f() { g(1u8); }\n"
            "  \x1b[1m\x1b[94m|\x1b[0m          \x1b[1m\x1b[94m-\x1b[0m \x1b[1m\x1b[91m^^^\x1b[0m \x1b[1m\x1b[91mlabel one\n"
            "label two\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m          \x1b[1m\x1b[94m|\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m          \x1b[1m\x1b[94mrequired by a bound introduced by this call\x1b[0m\n"
            "  \x1b[1m\x1b[94m|\x1b[0m\n"
            "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mhelp\x1b[0m: the trait `T` is not implemented for `u8`\n"
            "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mnote\x1b[0m: note one\n"
            "          note two\n"
            "\n");
  EXPECT_EQ(render(diagnostic("first\ttab\r\nsecond\x01x\n", "lab\tel", "no\tte\n"), map, false),
            "error[E0277]: first    tab\xE2\x90\x8D\n"
            "              second\xE2\x90\x81x\n"
            "              \n"
            " --> m.rs:4:12\n"
            "  |\n"
            "4 | fn f() { g(1u8); }\n"
            "  |          - ^^^ lab    el\n"
            "  |          |\n"
            "  |          required by a bound introduced by this call\n"
            "  |\n"
            "  = help: the trait `T` is not implemented for `u8`\n"
            "  = note: no\tte\n"
            "          \n"
            "\n");
  // A macro's message that prints a group with a doc comment in it, under `error: `.
  const std::string group = "x!((/** a\n  b */ 1));\n";
  const source::SourceMap group_map("src/main.rs", group);
  EXPECT_EQ(render({"unexpected token: (/** a\n  b */\n 1)", {find(group, "(/** a\n  b */ 1)"), ""}, {}, {}}, group_map,
                   false),
            "error: unexpected token: (/** a\n"
            "         b */\n"
            "        1)\n"
            " --> src/main.rs:1:4\n"
            "  |\n"
            "1 |   x!((/** a\n"
            "  |  ____^\n"
            "2 | |   b */ 1));\n"
            "  | |_________^\n"
            "\n");
}

// Lexical errors as the lexer reports them and the compiler prints them
// (rustc 1.95): suggested edits drawn as insertions, as the line before and
// after, over several lines; a suggestion short enough to be a label; error
// codes; labels of nested comments and of delimiters, several primary
// ranges, two labels on one range; the compiler's colours for suggestions.
TEST(Diagnostic, LexicalErrorsAsTheCompilerPrintsThem) {
  struct Case {
    std::string_view source;
    bool colour;
    std::string_view expected;
  };
  const Case cases[] = {
      {"fn f() {\n    let _ = \"\\[\";\n}\n", false,
       "error: unknown character escape: `[`\n"
       " --> test.rs:2:15\n"
       "  |\n"
       "2 |     let _ = \"\\[\";\n"
       "  |               ^ unknown character escape\n"
       "  |\n"
       "  = help: for more information, visit <https://doc.rust-lang.org/reference/tokens.html#literals>\n"
       "help: if you meant to write a literal backslash (perhaps escaping in a regular expression), consider a raw string literal\n"
       "  |\n"
       "2 |     let _ = r\"\\[\";\n"
       "  |             +\n"
       "\n"},
      {"fn f() {\n    let _ = 'ab';\n}\n", false,
       "error: character literal may only contain one codepoint\n"
       " --> test.rs:2:13\n"
       "  |\n"
       "2 |     let _ = 'ab';\n"
       "  |             ^^^^\n"
       "  |\n"
       "help: if you meant to write a string literal, use double quotes\n"
       "  |\n"
       "2 -     let _ = 'ab';\n"
       "2 +     let _ = \"ab\";\n"
       "  |\n"
       "\n"},
      {"fn f() { let _ = r##\"abc\"#; }\n", false,
       "error[E0748]: unterminated raw string\n"
       " --> test.rs:1:18\n"
       "  |\n"
       "1 | fn f() { let _ = r##\"abc\"#; }\n"
       "  |                  ^       - help: consider terminating the string here: `##`\n"
       "  |                  |\n"
       "  |                  unterminated raw string\n"
       "  |\n"
       "  = note: this raw string should be terminated with `\"##`\n"
       "\n"},
      {"/* a /* b */\nfn f() {}\n", false,
       "error[E0758]: unterminated block comment\n"
       " --> test.rs:1:1\n"
       "  |\n"
       "1 |   /* a /* b */\n"
       "  |   ^-   --   -- ...and last nested comment terminates here.\n"
       "  |   |    |\n"
       "  |   |    ...as last nested comment starts here, maybe you want to close this instead?\n"
       "  |  _unterminated block comment\n"
       "  | |\n"
       "2 | | fn f() {}\n"
       "  | |__________^\n"
       "\n"},
      {"fn f() {\n    let _ = [1;\n}\n", false,
       "error: mismatched closing delimiter: `}`\n"
       " --> test.rs:2:13\n"
       "  |\n"
       "1 | fn f() {\n"
       "  |        - closing delimiter possibly meant for this\n"
       "2 |     let _ = [1;\n"
       "  |             ^ unclosed delimiter\n"
       "3 | }\n"
       "  | ^ mismatched closing delimiter\n"
       "\n"},
      {"macro_rules! m { ($($t:tt)*) => {} }\nm! { a🦀b 🦀\n a🦀b }\n", false,
       "error: identifiers cannot contain emoji: `a🦀b`\n"
       " --> test.rs:2:6\n"
       "  |\n"
       "2 | m! { a🦀b 🦀\n"
       "  |      ^^^^\n"
       "3 |  a🦀b }\n"
       "  |  ^^^^\n"
       "\n"
       "error: Ferris cannot be used as an identifier\n"
       " --> test.rs:2:10\n"
       "  |\n"
       "2 | m! { a🦀b 🦀\n"
       "  |           ^^ help: try using their name instead: `ferris`\n"
       "\n"},
      {"macro_rules! m { ($($t:tt)*) => {} }\nm! { 1 \u00a0\u00a0 2 }\n", false,
       "error: unknown start of token: \\u{a0}\n"
       " --> test.rs:2:8\n"
       "  |\n"
       "2 | m! { 1 \u00a0\u00a0 2 }\n"
       "  |        ^^\n"
       "  |\n"
       "  = note: character appears once more\n"
       "help: Unicode character '\u00a0' (No-Break Space) looks like ' ' (Space), but it is not\n"
       "  |\n"
       "2 | m! { 1    2 }\n"
       "  |        ++\n"
       "\n"},
      {"macro_rules! m { ($($t:tt)*) => {} }\nm! { b'€' }\n", false,
       "error: non-ASCII character in byte literal\n"
       " --> test.rs:2:8\n"
       "  |\n"
       "2 | m! { b'€' }\n"
       "  |        ^\n"
       "  |        |\n"
       "  |        must be ASCII\n"
       "  |        this multibyte character does not fit into a single byte\n"
       "\n"},
      {"macro_rules! m { ($($t:tt)*) => {} }\nm! {\n'ab\n cd' x }\n", false,
       "error: prefix `cd` is unknown\n"
       " --> test.rs:4:2\n"
       "  |\n"
       "4 |  cd' x }\n"
       "  |  ^^ unknown prefix\n"
       "  |\n"
       "  = note: prefixed identifiers and literals are reserved since Rust 2021\n"
       "help: consider inserting whitespace here\n"
       "  |\n"
       "4 |  cd ' x }\n"
       "  |    +\n"
       "\n"
       "error[E0762]: unterminated character literal\n"
       " --> test.rs:4:4\n"
       "  |\n"
       "4 |  cd' x }\n"
       "  |    ^^^^^\n"
       "  |\n"
       "help: if you meant to write a string literal, use double quotes\n"
       "  |\n"
       "3 ~ \"ab\n"
       "4 ~  cd\" x }\n"
       "  |\n"
       "\n"},
      {"fn f() {\n    let _ = \"\\[\";\n    let _ = \"\\u12\";\n}\n", true,
       "\x1b[1m\x1b[91merror\x1b[0m\x1b[1m: unknown character escape: `[`\x1b[0m\n"
       " \x1b[1m\x1b[94m--> \x1b[0mtest.rs:2:15\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\x1b[1m\x1b[94m2\x1b[0m \x1b[1m\x1b[94m|\x1b[0m     let _ = \"\\[\";\n"
       "  \x1b[1m\x1b[94m|\x1b[0m               \x1b[1m\x1b[91m^\x1b[0m \x1b[1m\x1b[91munknown character escape\x1b[0m\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "  \x1b[1m\x1b[94m= \x1b[0m\x1b[1mhelp\x1b[0m: for more information, visit <https://doc.rust-lang.org/reference/tokens.html#literals>\n"
       "\x1b[1m\x1b[96mhelp\x1b[0m: if you meant to write a literal backslash (perhaps escaping in a regular expression), consider a raw string literal\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\x1b[1m\x1b[94m2\x1b[0m \x1b[1m\x1b[94m| \x1b[0m    let _ = \x1b[92mr\x1b[0m\"\\[\";\n"
       "  \x1b[1m\x1b[94m|\x1b[0m             \x1b[92m+\x1b[0m\n"
       "\n"
       "\x1b[1m\x1b[91merror\x1b[0m\x1b[1m: incorrect unicode escape sequence\x1b[0m\n"
       " \x1b[1m\x1b[94m--> \x1b[0mtest.rs:3:14\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\x1b[1m\x1b[94m3\x1b[0m \x1b[1m\x1b[94m|\x1b[0m     let _ = \"\\u12\";\n"
       "  \x1b[1m\x1b[94m|\x1b[0m              \x1b[1m\x1b[91m^^^\x1b[0m\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\x1b[1m\x1b[96mhelp\x1b[0m: format of unicode escape sequences uses braces\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\x1b[1m\x1b[94m3\x1b[0m \x1b[91m- \x1b[0m    let _ = \"\x1b[91m\\u12\x1b[0m\";\n"
       "\x1b[1m\x1b[94m3\x1b[0m \x1b[92m+ \x1b[0m    let _ = \"\x1b[92m\\u{12}\x1b[0m\";\n"
       "  \x1b[1m\x1b[94m|\x1b[0m\n"
       "\n"},
  };
  for (const Case& c : cases) {
    source::SourceMap map("test.rs", std::string(c.source));
    const source::LexResult lexed = source::lex(map);
    std::string text;
    for (const source::LexError& error : lexed.errors) text += render(error.diagnostic, map, c.colour);
    EXPECT_EQ(text, c.expected) << c.source;
  }
}

}  // namespace
}  // namespace zendal_macros::tools
