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

}  // namespace
}  // namespace zendal_macros::tools
