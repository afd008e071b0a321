// The readable layout of expansions. The expected texts of real expansions
// are what rustfmt 1.9 makes of the same code at the same place, so the
// built-in layout and rustfmt's agree where zendal-expand uses either.
#include "source/readable_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "source/lexer.hpp"
#include "source/printer.hpp"
#include "tools/expand.hpp"

namespace source {
namespace {

// `let d = <text>;` in a function: where the formatter would put an expansion.
constexpr Placement in_let{12, 4, 1};

std::string laid_out(std::string_view text, const Placement& placement = in_let) {
  // The lexer reads the inside of a group.
  const std::string group = "(" + std::string(text) + ")";
  StringSink out;
  ReadableLayout layout(out, placement);
  for (PrintToken& token : lex_print_tokens(group, {0, static_cast<std::uint32_t>(group.size())})) {
    layout.token(std::move(token));
  }
  layout.finish();
  return out.text;
}

// The tokens of a text, trailing commas left out: what the layout must keep.
std::vector<std::string> tokens_of(std::string_view text) {
  const std::string group = "(" + std::string(text) + ")";
  std::vector<std::string> out;
  for (const PrintToken& token : lex_print_tokens(group, {0, static_cast<std::uint32_t>(group.size())})) {
    if (token.kind == PrintToken::Kind::Close && !out.empty() && out.back() == ",") out.pop_back();
    out.push_back(token.kind == PrintToken::Kind::Open ? "open" : token.kind == PrintToken::Kind::Close ? "close" : token.text);
  }
  return out;
}

std::string expanded(std::string_view macro, std::string_view input, const Placement& placement = in_let) {
  const zendal_macros::tools::TextOutcome result = zendal_macros::tools::expand_text(macro, input);
  StringSink out;
  StreamPrinter printer(out, placement);
  for (const proc_macro::TokenTree& tree : result.outcome.expansion) printer.push(tree);
  std::move(printer).finish();
  return out.text;
}

struct ExpansionCase {
  const char* macro;
  const char* input;
  const char* expected;
  Placement placement = in_let;
};

TEST(ReadableLayout, ExpansionsAsRustfmtLaysThemOut) {
  const ExpansionCase cases[] = {
      // Fits: one line, `::` unspaced, the trailing comma dropped.
      {"date", "2024-02-29", "const { unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60) } }"},
      {"offset", "-05:30", "const { unsafe { ::zendal::UtcOffset::__from_hms_unchecked(-5, -30, 0) } }"},
      // Two arguments over 60 columns: one a line, trailing commas; the
      // method called on the broken call starts a line.
      {"datetime", "2024-02-29 12:00 +01:00",
       "const {\n"
       "        ::zendal::PrimitiveDateTime::new(\n"
       "            unsafe { ::zendal::Date::__from_ordinal_date_unchecked(2024, 60) },\n"
       "            unsafe { ::zendal::Time::__from_hms_nanos_unchecked(12, 0, 0, 0) },\n"
       "        )\n"
       "        .assume_offset(unsafe { ::zendal::UtcOffset::__from_hms_unchecked(1, 0, 0) })\n"
       "    }"},
      // Statements break their block; a block as the only argument and a
      // struct literal as the only item stay on their delimiter's line; the
      // imports' glob goes last; struct fields over 18 columns break.
      {"format_description", "\"[month repr:short]\"",
       "const {\n"
       "        use ::zendal::format_description::{modifier::*, *};\n"
       "        &[BorrowedFormatItem::Component {\n"
       "            0: Component::Month({\n"
       "                let mut __zendal_value = Month::default();\n"
       "                __zendal_value.repr = MonthRepr::Short;\n"
       "                __zendal_value\n"
       "            }),\n"
       "        }] as &[BorrowedFormatItem]\n"
       "    }"},
      {"format_description", "\"[year]-[optional [:[second]]]\"",
       "const {\n"
       "        use ::zendal::format_description::{modifier::*, *};\n"
       "        &[\n"
       "            BorrowedFormatItem::Component {\n"
       "                0: Component::Year(Year::default()),\n"
       "            },\n"
       "            BorrowedFormatItem::Literal(b\"-\"),\n"
       "            BorrowedFormatItem::Optional {\n"
       "                0: &BorrowedFormatItem::Compound {\n"
       "                    0: &[\n"
       "                        BorrowedFormatItem::Literal(b\":\"),\n"
       "                        BorrowedFormatItem::Component {\n"
       "                            0: Component::Second(Second::default()),\n"
       "                        },\n"
       "                    ],\n"
       "                },\n"
       "            },\n"
       "        ] as &[BorrowedFormatItem]\n"
       "    }"},
      // A call as the only item breaks inside; the slice type keeps no comma.
      {"format_description", "\"a literal text of sixty characters, give or take a few, ok\"",
       "const {\n"
       "        use ::zendal::format_description::{modifier::*, *};\n"
       "        &[BorrowedFormatItem::Literal(\n"
       "            b\"a literal text of sixty characters, give or take a few, ok\",\n"
       "        )] as &[BorrowedFormatItem]\n"
       "    }"},
      // Generic arguments unspaced.
      {"format_description", "\"[ignore count:2]\"",
       "const {\n"
       "        use ::zendal::format_description::{modifier::*, *};\n"
       "        &[BorrowedFormatItem::Component {\n"
       "            0: Component::Ignore({\n"
       "                Ignore::count({\n"
       "                    unsafe { ::core::num::NonZero::<::core::primitive::u16>::new_unchecked(2) }\n"
       "                })\n"
       "            }),\n"
       "        }] as &[BorrowedFormatItem]\n"
       "    }"},
      // A macro's arguments take no trailing comma when they break; two
      // blocks deeper the message no longer fits.
      {"date", "12345-01-01", "::core::compile_error!(\"years with more than four digits must have an explicit sign\")"},
      {"date", "12345-01-01",
       "::core::compile_error!(\n"
       "                \"years with more than four digits must have an explicit sign\"\n"
       "            )",
       {20, 12, 1}},
  };
  for (const ExpansionCase& c : cases) {
    SCOPED_TRACE(std::string(c.macro) + "!(" + c.input + ")");
    const std::string text = expanded(c.macro, c.input, c.placement);
    EXPECT_EQ(text, c.expected);
    const zendal_macros::tools::TextOutcome compiler = zendal_macros::tools::expand_text(c.macro, c.input);
    // The same tokens; only the imports change their order.
    std::vector<std::string> readable = tokens_of(text);
    std::vector<std::string> printed = tokens_of(to_string(compiler.outcome.expansion));
    std::sort(readable.begin(), readable.end());
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(readable, printed);
  }
}

struct LayoutCase {
  const char* name;
  const char* input;
  Placement placement;
  const char* expected;
};

TEST(ReadableLayout, WidthsDecideWhatBreaks) {
  const LayoutCase cases[] = {
      {"struct fields of 18 columns stay", "S { 0: aaaaaaaaaaaaaaa }", in_let, "S { 0: aaaaaaaaaaaaaaa }"},
      {"struct fields of 19 break", "S { 0: aaaaaaaaaaaaaaaa }", in_let, "S {\n        0: aaaaaaaaaaaaaaaa,\n    }"},
      {"one long argument stays", "f(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa)", in_let,
       "f(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa)"},
      {"two arguments of 60 columns stay", "f(aaaaaaaaaaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,)", in_let,
       "f(aaaaaaaaaaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb)"},
      {"two arguments of 61 break", "f(aaaaaaaaaaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb)", in_let,
       "f(\n        aaaaaaaaaaaaaaaaaaaaaaaaaaaa,\n        bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,\n    )"},
      // 12 columns before, 87 of text and 1 after make 100.
      {"a line of 100 columns", "{ aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa }",
       in_let, "{ aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa }"},
      {"what follows on the line counts", "{ aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa }",
       {12, 4, 2}, "{\n        aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n    }"},
      {"a slice type never breaks", "x as &[T]", {95, 4, 0}, "x as &[T]"},
      {"a statement breaks its block", "{ a; }", in_let, "{\n        a;\n    }"},
      {"an empty block", "const {}", in_let, "const {}"},
      // `let time = ` before it: on the next line when it fits there alone.
      {"an assignment that fits", "const { unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa } }", {15, 4, 1, " "},
       " const { unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa } }"},
      {"an assignment that fits on the next line", "const { unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa } }", {15, 4, 1, " "},
       "\n        const { unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa } }"},
      {"an assignment too long for either", "const { unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa } }", {15, 4, 1, " "},
       " const {\n        unsafe { aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa }\n    }"},
      {"a list of several nesting items is one a line", "[S { 0: aaaaaaaaaaaaaaaaaaaa }, b]", in_let,
       "[\n        S {\n            0: aaaaaaaaaaaaaaaaaaaa,\n        },\n        b,\n    ]"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(laid_out(c.input, c.placement), c.expected);
    EXPECT_EQ(tokens_of(c.expected), tokens_of(c.input));
  }
}

// Nesting far deeper than a line: the indentation stops at 64 columns, so
// every line stays short and the text grows with the tokens alone.
TEST(ReadableLayout, IndentationStopsGrowing) {
  constexpr int depth = 200;
  std::string input;
  for (int i = 0; i < depth; ++i) input += "S { 0: &[x, ";
  input += "y";
  for (int i = 0; i < depth; ++i) input += "] }";
  const std::string text = laid_out(input, {0, 0, 0});
  std::istringstream lines(text);
  std::size_t longest = 0;
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    longest = std::max(longest, line.size());
    EXPECT_LE(line.find_first_not_of(' '), 64u) << line;
  }
  EXPECT_LE(longest, 100u);
  EXPECT_GT(count, std::size_t{depth} * 4);  // `S {`, `0: &[`, `x,`, `],` and `}` a level, the deepest aside
  EXPECT_EQ(tokens_of(text), tokens_of(input));
}

}  // namespace
}  // namespace source
